/*
 * Builds the bytes that open a scan-line OpenEXR file, from the magic number to the zero that ends
 * the header. The attributes are first gathered in a map, each as a type name and its encoded
 * value, with the caller's text records added to the fixed ones. Only then is the version word
 * settled, since its flag depends on the names gathered, and everything is written out. A name
 * clash gives an empty result and a reason.
 */
#include "imageio/exr_header.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string_view>

namespace vh::img::detail {

namespace {

constexpr std::uint32_t kMagic = 20000630;
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kLongNames = 0x400;  // a name or type name of 32 characters or more
constexpr std::size_t kShortNameLimit = 31;

// The format is little-endian throughout.
class LittleEndian {
 public:
  explicit LittleEndian(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  // Sends the float's bit pattern through u32, so 1.0 becomes 00 00 80 3F.
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void name(std::string_view s) {
    text(s);
    u8(0);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

struct Attribute {
  std::string type;
  std::vector<std::uint8_t> value;
};

std::vector<std::uint8_t> Box(int width, int height) {
  std::vector<std::uint8_t> value;
  LittleEndian out(value);
  out.i32(0);
  out.i32(0);
  // Both corners belong to the box, hence the - 1: 1920 by 1080 gives 0, 0, 1919, 1079.
  out.i32(width - 1);
  out.i32(height - 1);
  return value;
}

std::vector<std::uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<std::uint8_t> value;
  LittleEndian out(value);
  for (const float v : values) {
    out.f32(v);
  }
  return value;
}

// Channels in name order, as the header lists them: A, B, G, R.
std::vector<std::uint8_t> Channels(int channels, bool half) {
  static constexpr const char* kNames[] = {"A", "B", "G", "R"};
  std::vector<std::uint8_t> value;
  LittleEndian out(value);
  // Any count other than 4 leaves out A. An entry takes 18 bytes, 2 for the name and 16 for its
  // numbers, so four channels and the closing zero make 73.
  for (int k = channels == 4 ? 0 : 1; k < 4; ++k) {
    out.name(kNames[k]);
    out.i32(half ? 1 : 2);  // the pixel type: HALF or FLOAT
    out.u32(0);             // not perceptually linear; three reserved bytes
    out.i32(1);             // sampled at every pixel in x
    out.i32(1);             // and in y
  }
  out.u8(0);
  return value;
}

}  // namespace

std::vector<std::uint8_t> ExrScanLineHeader(const ExrHeaderFacts& facts, std::string& reason) {
  std::map<std::string, Attribute> attributes;
  attributes["channels"] = {"chlist", Channels(facts.channels, facts.half)};
  // Rec. 709 primaries and D65 white: red, green, blue and white x and y.
  attributes["chromaticities"] = {
      "chromaticities", Floats({0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f, 0.3127f, 0.329f})};
  // The code goes out unchanged as a single byte, so it must already be the format's own number.
  attributes["compression"] = {"compression", {static_cast<std::uint8_t>(facts.compression)}};
  attributes["dataWindow"] = {"box2i", Box(facts.width, facts.height)};
  attributes["displayWindow"] = {"box2i", Box(facts.width, facts.height)};
  attributes["lineOrder"] = {"lineOrder", {0}};  // increasing y
  attributes["pixelAspectRatio"] = {"float", Floats({1.0f})};
  attributes["screenWindowCenter"] = {"v2f", Floats({0.0f, 0.0f})};
  attributes["screenWindowWidth"] = {"float", Floats({1.0f})};
  if (facts.records != nullptr) {
    for (const ImageRecord& record : *facts.records) {
      // A new key gets an attribute with an empty type and passes the test. A repeated record key
      // finds "string" and its later text wins, while a key such as "compression" finds another
      // type and fails.
      Attribute& attribute = attributes[record.key];
      if (!attribute.type.empty() && attribute.type != "string") {
        reason = "the record '" + record.key + "' has the name of an OpenEXR header attribute";
        return {};
      }
      // The text gets no closing zero; the size written ahead of the value tells its length.
      attribute = {"string", std::vector<std::uint8_t>(record.text.begin(), record.text.end())};
    }
  }
  std::uint32_t version = kVersion;
  for (const auto& [name, attribute] : attributes) {
    // One long name is enough to set the flag for the whole file: a record key of 32 characters
    // turns the version word from 2 into 0x402.
    if (name.size() > kShortNameLimit || attribute.type.size() > kShortNameLimit) {
      version |= kLongNames;
    }
  }
  std::vector<std::uint8_t> bytes;
  LittleEndian out(bytes);
  out.u32(kMagic);
  out.u32(version);
  // The map yields the names sorted and without duplicates, so the same facts give the same bytes
  // whatever order records with distinct keys came in.
  for (const auto& [name, attribute] : attributes) {
    out.name(name);
    out.name(attribute.type);
    out.u32(static_cast<std::uint32_t>(attribute.value.size()));
    bytes.insert(bytes.end(), attribute.value.begin(), attribute.value.end());
  }
  // An empty name ends the header. CheckExrWhole stops at this byte and expects the offset table
  // right after it.
  out.u8(0);
  reason.clear();
  return bytes;
}

}  // namespace vh::img::detail
