#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfThreading.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "imageio/codecs.h"
#include "imageio/exr_check.h"
#include "imageio/exr_compression.h"
#include "imageio/exr_output.h"
#include "imageio/exr_zip_writer.h"
#include "imageio/half_float.h"
#include "platform/temporary_files.h"
#include "platform/usable_cores.h"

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

// OpenEXR's stream on the command's output. A failure is kept as well as
// thrown, since the library swallows what its destructor meets.
class ExrStream : public Imf::OStream {
 public:
  explicit ExrStream(ExrOutput& out) : Imf::OStream(out.name().c_str()), out_(out) {}

  void write(const char c[], int n) override {
    if (!out_.write(c, static_cast<std::size_t>(n))) {
      throw std::runtime_error(out_.failure());
    }
  }

  uint64_t tellp() override { return out_.at(); }

  void seekp(uint64_t position) override {
    if (!out_.seek(position)) {
      throw std::runtime_error(out_.failure());
    }
  }

 private:
  ExrOutput& out_;
};

// OpenEXR's compression tasks catch what they throw, a lack of memory too,
// and the library may then return with blocks left out; an allocation that
// failed meanwhile is what names such a failure. (The text a task copies in
// its handler is served by the command's emergency memory, see
// command/emergency_memory.cpp, so that a second failure cannot end the
// process.)
std::atomic<bool> g_allocationFailed{false};

void NoteFailedAllocation() {
  g_allocationFailed.store(true);
  throw std::bad_alloc();
}

class AllocationWatch {
 public:
  AllocationWatch() : before_(std::set_new_handler(NoteFailedAllocation)) {
    g_allocationFailed.store(false);
  }
  ~AllocationWatch() { std::set_new_handler(before_); }
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  bool failed() const { return g_allocationFailed.load(); }

 private:
  std::new_handler before_;
};

// Lines in each block of the file, as the format fixes them.
int LinesPerBlock(ExrCompression compression) {
  switch (compression) {
    case ExrCompression::None:
    case ExrCompression::Zips:
      return 1;
    case ExrCompression::Zip:
      return 16;
    case ExrCompression::Piz:
    case ExrCompression::Dwaa:
    case ExrCompression::Auto:  // resolved before
      break;
  }
  return 32;
}

}  // namespace

bool HasExr() {
  return true;
}

Imf::Compression OpenExrCompression(ExrCompression compression) {
  switch (compression) {
    case ExrCompression::None:
      return Imf::NO_COMPRESSION;
    case ExrCompression::Zip:
      return Imf::ZIP_COMPRESSION;
    case ExrCompression::Zips:
      return Imf::ZIPS_COMPRESSION;
    case ExrCompression::Dwaa:
      return Imf::DWAA_COMPRESSION;
    case ExrCompression::Piz:
    case ExrCompression::Auto:  // resolved before this
      break;
  }
  return Imf::PIZ_COMPRESSION;
}

std::uint16_t HalfFromFloat(float value) {
  return half(value).bits();
}

float HalfToFloat(std::uint16_t bits) {
  return static_cast<float>(half(half::FromBits, bits));
}

namespace {

// What the read-back check finds wrong with the file written, or "".
std::string Broken(ExrOutput& output, int height, ExrCompression compression) {
  return CheckExrWhole(
      [&output](std::uint64_t offset, void* data, std::size_t bytes) {
        return output.readBack(offset, data, bytes);
      },
      output.size(), height, LinesPerBlock(compression));
}

// OpenEXR's own writer, for the compressions the command does not write
// itself.
std::string WriteWithOpenExr(ExrOutput& output, const ImageBuffer& source,
                             ExrCompression compression, int threads, const WriteOptions& options) {
  const bool half = source.type() == SampleType::Half;
  const Imf::PixelType pixelType = half ? Imf::HALF : Imf::FLOAT;
  const std::size_t sampleBytes = half ? sizeof(HalfBits) : sizeof(float);
  const char* pixels = std::visit(
      [](const auto& v) { return reinterpret_cast<const char*>(v.data()); }, source.samples);
  ExrStream stream(output);
  const AllocationWatch allocations;
  try {
    // OpenEXR compresses the blocks of lines on its global pool's threads.
    if (Imf::globalThreadCount() != threads) {
      // The pool's threads hold the ending signals, as the command's own workers do.
      const platform::EndingSignalsHeld held;
      Imf::setGlobalThreadCount(threads);
    }
    Imf::Header header(source.width, source.height);
    header.compression() = OpenExrCompression(compression);
    Imf::addChromaticities(header, Imf::Chromaticities());  // Rec. 709 primaries, D65
    for (const ImageRecord& record : options.records) {
      header.insert(record.key, Imf::StringAttribute(record.text));
    }
    Imf::FrameBuffer frame;
    const std::size_t xStride = sampleBytes * static_cast<std::size_t>(source.channels);
    const std::size_t yStride = xStride * static_cast<std::size_t>(source.width);
    for (int c = 0; c < source.channels; ++c) {
      header.channels().insert(kChannelNames[c], Imf::Channel(pixelType));
      // OpenEXR's slices take a writable base even for output.
      char* base = const_cast<char*>(pixels + static_cast<std::size_t>(c) * sampleBytes);
      frame.insert(kChannelNames[c], Imf::Slice(pixelType, base, xStride, yStride));
    }
    Imf::OutputFile file(stream, header, threads);
    file.setFrameBuffer(frame);
    // In pieces of whole line blocks, for the progress display; the file is
    // the same bytes however the lines are handed over.
    const int piece = options.progress ? std::max(256, source.height / 50) : source.height;
    for (int done = 0; done < source.height;) {
      const int lines = std::min(piece, source.height - done);
      file.writePixels(lines);
      done += lines;
      if (options.progress) {
        options.progress(static_cast<double>(done) / source.height);
      }
    }
  } catch (const std::exception& e) {
    return !output.failure().empty() ? output.failure()
           : allocations.failed()    ? "out of memory"
                                     : OneLine(e.what());
  }
  if (!output.failure().empty()) {
    return output.failure();
  }
  const std::string broken = Broken(output, source.height, compression);
  if (!broken.empty()) {
    return !output.failure().empty() ? output.failure()
           : allocations.failed()    ? "out of memory"
                                     : "OpenEXR left the file incomplete (" + broken +
                                        "), as it does when a compression task runs out of memory";
  }
  return "";
}

}  // namespace

std::string WriteExr(platform::OutputFile& out, const ImageBuffer& image,
                     const WriteOptions& options) {
  // Written as it is when held in the file's sample type, else from a copy.
  const SampleType type = options.exrHalf ? SampleType::Half : SampleType::Float;
  std::optional<ImageBuffer> copy;
  if (image.type() != type) {
    copy = Converted(image, type);
  }
  const ImageBuffer& source = copy ? *copy : image;
  const ExrCompression compression = WrittenExrCompression(options.exrCompression);
  const int threads = options.threads > 0 ? options.threads : platform::UsableCores();
  ExrOutput output(out);
  std::string failure;
  if (compression == ExrCompression::Zip || compression == ExrCompression::Zips) {
    failure = WriteExrZip(
        output, source,
        {compression == ExrCompression::Zips, threads, &options.records, &options.progress});
    const std::string broken = failure.empty() ? Broken(output, source.height, compression) : "";
    if (!broken.empty()) {
      failure = !output.failure().empty() ? output.failure()
                                          : "the file came out incomplete (" + broken + ")";
    }
  } else {
    failure = WriteWithOpenExr(output, source, compression, threads, options);
  }
  if (!failure.empty()) {
    return failure;
  }
  return output.finish();
}

std::optional<std::vector<ImageRecord>> ReadExrRecords(const std::string& path,
                                                       std::string& reason) {
  try {
    Imf::InputFile file(path.c_str());
    std::vector<ImageRecord> records;
    for (auto it = file.header().begin(); it != file.header().end(); ++it) {
      if (const auto* text = dynamic_cast<const Imf::StringAttribute*>(&it.attribute())) {
        records.push_back({it.name(), text->value()});
      }
    }
    return records;
  } catch (const std::exception& e) {
    reason = OneLine(e.what());
    return std::nullopt;
  }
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
    auto& samples = std::get<SampleVector<float>>(image.samples);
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
