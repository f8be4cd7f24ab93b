#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "imageio/codecs.h"

namespace vh::img::detail {

namespace {

constexpr const char* kChannelNames[] = {"R", "G", "B", "A"};

// OpenEXR messages may span lines; callers want one.
std::string OneLine(const char* text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return line;
}

// OpenEXR's bytes into the output. It goes back to fill in the line offset
// table, which a stream (a pipe, standard output) cannot do: there the file
// is made in memory and written out whole. A failure is kept as well as
// thrown, since the library swallows what its destructor meets.
class ExrOutput : public Imf::OStream {
 public:
  explicit ExrOutput(platform::OutputFile& out) : Imf::OStream(out.name().c_str()), out_(out) {}

  void write(const char c[], int n) override {
    const auto bytes = static_cast<std::size_t>(n);
    if (!out_.seekable()) {
      if (memory_.size() < at_ + bytes) {
        memory_.resize(at_ + bytes);
      }
      std::memcpy(memory_.data() + at_, c, bytes);
    } else if (!out_.write(c, bytes)) {
      throw std::runtime_error(out_.failure());
    }
    at_ += bytes;
  }

  uint64_t tellp() override { return at_; }

  void seekp(uint64_t position) override {
    if (out_.seekable() && !out_.seek(position)) {
      throw std::runtime_error(out_.failure());
    }
    at_ = position;
  }

  // After the library let go of the stream: the bytes kept in memory go out.
  std::string finish() {
    if (!out_.seekable()) {
      out_.write(memory_.data(), memory_.size());
    }
    return out_.failure();
  }

 private:
  platform::OutputFile& out_;
  std::vector<char> memory_;
  std::uint64_t at_ = 0;
};

}  // namespace

bool HasExr() {
  return true;
}

std::string WriteExr(platform::OutputFile& out, const ImageBuffer& image) {
  // OpenEXR stores 32-bit floats; a double image is narrowed once here.
  std::vector<float> narrowed;
  const float* pixels = nullptr;
  if (const auto* floats = std::get_if<std::vector<float>>(&image.samples)) {
    pixels = floats->data();
  } else {
    const auto& doubles = std::get<std::vector<double>>(image.samples);
    narrowed.assign(doubles.begin(), doubles.end());
    pixels = narrowed.data();
  }
  ExrOutput stream(out);
  try {
    Imf::Header header(image.width, image.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer frame;
    const std::size_t xStride = sizeof(float) * static_cast<std::size_t>(image.channels);
    const std::size_t yStride = xStride * static_cast<std::size_t>(image.width);
    for (int c = 0; c < image.channels; ++c) {
      header.channels().insert(kChannelNames[c], Imf::Channel(Imf::FLOAT));
      // OpenEXR's slices take a writable base even for output.
      char* base = const_cast<char*>(reinterpret_cast<const char*>(pixels + c));
      frame.insert(kChannelNames[c], Imf::Slice(Imf::FLOAT, base, xStride, yStride));
    }
    Imf::OutputFile file(stream, header);
    file.setFrameBuffer(frame);
    file.writePixels(image.height);
  } catch (const std::exception& e) {
    return out.failure().empty() ? OneLine(e.what()) : out.failure();
  }
  return stream.finish();
}

std::optional<ImageBuffer> ReadExr(const std::string& path, std::string& reason) {
  try {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i window = file.header().dataWindow();
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) {
      reason = "unsupported data window";
      return std::nullopt;
    }
    const bool hasAlpha = file.header().channels().findChannel("A") != nullptr;
    ImageBuffer image =
        ImageBuffer::Floats(static_cast<int>(width), static_cast<int>(height), hasAlpha ? 4 : 3);
    auto& samples = std::get<std::vector<float>>(image.samples);
    const std::size_t xStride = sizeof(float) * static_cast<std::size_t>(image.channels);
    const std::size_t yStride = xStride * static_cast<std::size_t>(width);
    // The frame buffer is addressed in data-window coordinates.
    const std::intptr_t origin =
        -static_cast<std::intptr_t>(window.min.x) * static_cast<std::intptr_t>(xStride) -
        static_cast<std::intptr_t>(window.min.y) * static_cast<std::intptr_t>(yStride);
    Imf::FrameBuffer frame;
    for (int c = 0; c < image.channels; ++c) {
      char* base = reinterpret_cast<char*>(samples.data() + c) + origin;
      frame.insert(kChannelNames[c], Imf::Slice(Imf::FLOAT, base, xStride, yStride, 1, 1, 0.0));
    }
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    return image;
  } catch (const std::exception& e) {
    reason = OneLine(e.what());
    return std::nullopt;
  }
}

}  // namespace vh::img::detail
