/*
 * Walks the file in order with a Cursor: magic and version, attributes up to an empty name, then
 * the offset table. From there it hops from block to block, reading their heads and working out
 * where the next one must start, so a gap, an overlap or trailing bytes show up. The first
 * mismatch ends the walk and its text is the result.
 */
#include "imageio/exr_check.h"

#include <array>
#include <vector>

namespace vh::img::detail {

namespace {

constexpr std::uint32_t kMagic = 20000630;
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kMaxName = 255;  // long names allowed; a header's names are shorter

template <typename Unsigned>
Unsigned LittleEndian(const std::uint8_t* bytes) {
  // Starts with the highest byte: 2C 01 00 00 gives 300.
  Unsigned value = 0;
  for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
    value = static_cast<Unsigned>((value << 8) | bytes[i]);
  }
  return value;
}

// Reads the file front to back from a position.
class Cursor {
 public:
  Cursor(const ReadBytesAt& read, std::uint64_t end) : read_(read), end_(end) {}

  bool bytes(void* data, std::size_t n) {
    if (at_ + n > end_ || !read_(at_, data, n)) {
      return false;
    }
    at_ += n;
    return true;
  }
  template <typename Unsigned>
  bool number(Unsigned& value) {
    std::array<std::uint8_t, sizeof(Unsigned)> raw{};
    if (!bytes(raw.data(), raw.size())) {
      return false;
    }
    value = LittleEndian<Unsigned>(raw.data());
    return true;
  }
  // A zero-terminated name; "" ends the header.
  bool name(std::string& text) {
    text.clear();
    // Leaves room for 255 characters and the zero after them; a 256th character makes the name
    // fail.
    for (char c = 0; text.size() <= kMaxName;) {
      if (!bytes(&c, 1)) {
        return false;
      }
      if (c == '\0') {
        return true;
      }
      text += c;
    }
    return false;
  }
  bool skip(std::uint64_t n) {
    // at_ never passes end_, so this subtraction cannot wrap, whereas at_ + n could for a huge n.
    if (n > end_ - at_) {
      return false;
    }
    at_ += n;
    return true;
  }
  std::uint64_t at() const { return at_; }

 private:
  const ReadBytesAt& read_;
  std::uint64_t end_;
  std::uint64_t at_ = 0;
};

std::string Block(std::size_t i, std::size_t count) {
  return "block " + std::to_string(i + 1) + " of " + std::to_string(count);
}

}  // namespace

std::string CheckExrWhole(const ReadBytesAt& read, std::uint64_t fileBytes, int height,
                          int linesPerBlock) {
  Cursor file(read, fileBytes);
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  // Beside the version byte only the long-names flag 0x400 is accepted; a tiled file, flagged
  // 0x200, is refused.
  if (!file.number(magic) || !file.number(version) || magic != kMagic ||
      (version & 0xff) != kVersion || (version & ~0x4ffu) != 0) {
    return "its header is broken";
  }
  std::string name;
  std::string type;
  for (;;) {
    std::uint32_t size = 0;
    if (!file.name(name)) {
      return "its header is broken";
    }
    if (name.empty()) {
      break;
    }
    if (!file.name(type) || !file.number(size) || !file.skip(size)) {
      return "its header is broken";
    }
  }
  // Rounds up so that a short last block counts: 100 lines at 16 give 115 / 16 = 7 blocks, the
  // last with 4 lines. linesPerBlock must not be 0.
  const std::size_t blocks = (static_cast<std::size_t>(height) + linesPerBlock - 1) /
                             static_cast<std::size_t>(linesPerBlock);
  std::vector<std::uint64_t> offsets(blocks);
  for (std::uint64_t& offset : offsets) {
    if (!file.number(offset)) {
      return "its table of blocks is cut short";
    }
  }
  std::uint64_t next = file.at();
  for (std::size_t i = 0; i < blocks; ++i) {
    // Tested before the position, so that an entry left at zero is reported as missing, not as
    // misplaced.
    if (offsets[i] == 0) {
      return Block(i, blocks) + " is missing";
    }
    std::array<std::uint8_t, 8> head{};
    // Magic and version were read, so fileBytes is at least 8 and the subtraction cannot wrap. The
    // size test below relies on this bound in turn.
    if (offsets[i] != next || offsets[i] > fileBytes - head.size() ||
        !read(offsets[i], head.data(), head.size())) {
      return Block(i, blocks) + " is not where the table says";
    }
    const auto line = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(head.data()));
    const std::uint32_t size = LittleEndian<std::uint32_t>(head.data() + 4);
    // The head holds the block's first line and its data size. Lines count up from 0, so at 16
    // lines per block the entry with i = 2 must say 32.
    if (line != static_cast<std::int64_t>(i) * linesPerBlock || size == 0 ||
        size > fileBytes - offsets[i] - head.size()) {
      return Block(i, blocks) + " is broken";
    }
    next = offsets[i] + head.size() + size;
  }
  return next == fileBytes ? std::string() : "it ends after its last block";
}

}  // namespace vh::img::detail
