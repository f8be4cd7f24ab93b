/*
 * Picks the PNG or OpenEXR codec for an image and turns its outcome into one line of error text.
 * Writing by path checks the name, the image and the options, opens the output and hands over to
 * the overload that takes an open output; that one checks again, encodes, and then commits or
 * abandons. Reading goes by the extension alone and passes the codec's reason on. Inside, an empty
 * reason means that nothing has failed so far, so each step runs only while it is empty.
 */
#include "imageio/image_io.h"

#include <cctype>
#include <utility>

#include "imageio/codecs.h"

namespace vh::img {

namespace {

// The sizes are tested for being positive before they are cast to size_t, where a negative one
// would become huge. A 4x2 RGB image must hold exactly 4 * 2 * 3 = 24 samples.
std::string CheckImage(const ImageBuffer& image) {
  if (image.width <= 0 || image.height <= 0) {
    return "the image is empty (" + std::to_string(image.width) + "x" +
           std::to_string(image.height) + ")";
  }
  if (image.channels != 3 && image.channels != 4) {
    return "3 or 4 channels expected, got " + std::to_string(image.channels);
  }
  const std::size_t expected = static_cast<std::size_t>(image.width) *
                               static_cast<std::size_t>(image.height) *
                               static_cast<std::size_t>(image.channels);
  if (image.sampleCount() != expected) {
    return "the buffer holds " + std::to_string(image.sampleCount()) + " samples, " +
           std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
           std::to_string(image.channels) + " needs " + std::to_string(expected);
  }
  return {};
}

std::string UnknownFormat(const std::filesystem::path& path) {
  return "unknown image format '" + path.extension().string() + "' (use .png or .exr)";
}

std::string CannotWrite(const std::string& name, const std::string& reason) {
  return "cannot write '" + name + "': " + reason;
}

}  // namespace

std::optional<ImageFormat> ImageFormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold in a
    // non-ASCII name, hence the cast to unsigned char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (ext == ".png") {
    return ImageFormat::Png;
  }
  if (ext == ".exr") {
    return ImageFormat::Exr;
  }
  return std::nullopt;
}

// The PNG settings are looked at for PNG alone, so a bit depth of 12 does not stop an OpenEXR
// write. The thread count matters to both formats.
std::string CheckWriteOptions(ImageFormat format, const WriteOptions& options) {
  if (format == ImageFormat::Png && options.pngBitsPerChannel != 8 &&
      options.pngBitsPerChannel != 16) {
    return "PNG bits per channel must be 8 or 16, not " + std::to_string(options.pngBitsPerChannel);
  }
  if (format == ImageFormat::Png && (options.pngLevel < 0 || options.pngLevel > 9)) {
    return "the PNG compression level must be 0 to 9, not " + std::to_string(options.pngLevel);
  }
  if (format == ImageFormat::Exr && !detail::HasExr()) {
    return detail::kNoOpenExr;
  }
  if (options.threads < 0) {
    return "the encoder's thread count must be 0 (every core) or more";
  }
  return {};
}

SampleType StorageFor(ImageFormat format, const WriteOptions& options) {
  if (format == ImageFormat::Png) {
    // Any depth but 16 maps to UInt8 here; refusing depths such as 12 is left to
    // CheckWriteOptions.
    return options.pngBitsPerChannel == 16 ? SampleType::UInt16 : SampleType::UInt8;
  }
  return options.exrHalf ? SampleType::Half : SampleType::Float;
}

std::optional<ExrCompression> ExrCompressionNamed(std::string_view name) {
  // The names come from ExrCompressionName, so the two directions cannot disagree, but a new
  // enumerator must be added to this list as well to be found. The match is exact: "ZIP" gives
  // nothing.
  for (const ExrCompression c : {ExrCompression::None, ExrCompression::Zip, ExrCompression::Zips,
                                 ExrCompression::Piz, ExrCompression::Dwaa, ExrCompression::Auto}) {
    if (name == ExrCompressionName(c)) {
      return c;
    }
  }
  return std::nullopt;
}

std::string_view ExrCompressionName(ExrCompression compression) {
  switch (compression) {
    case ExrCompression::None:
      return "none";
    case ExrCompression::Zip:
      return "zip";
    case ExrCompression::Zips:
      return "zips";
    case ExrCompression::Piz:
      return "piz";
    case ExrCompression::Dwaa:
      return "dwaa";
    case ExrCompression::Auto:
      return "auto";
  }
  // Reached only by a value outside the enumerators, as from a cast.
  return "?";
}

ExrCompression WrittenExrCompression(ExrCompression compression) {
  return compression == ExrCompression::Auto ? ExrCompression::Zip : compression;
}

std::string WriteImage(platform::OutputFile& out, ImageFormat format, const ImageBuffer& image,
                       const WriteOptions& options) {
  // Checked here too, because a caller can come with its own output and not through the path
  // overload. A refusal still reaches abandon() below, so the output is settled on every path.
  std::string reason = CheckImage(image);
  if (reason.empty()) {
    reason = CheckWriteOptions(format, options);
  }
  if (reason.empty()) {
    reason = format == ImageFormat::Png ? detail::WritePng(out, image, options)
                                        : detail::WriteExr(out, image, options);
  }
  // A failed write names where the old bytes are, where they could not be
  // put back.
  reason = reason.empty() ? out.commit() : out.abandon(std::move(reason));
  // Looked at again because commit() can fail after a successful encoding.
  return reason.empty() ? std::string() : CannotWrite(out.name(), reason);
}

std::string WriteImage(const std::filesystem::path& path, const ImageBuffer& image,
                       const WriteOptions& options) {
  const std::optional<ImageFormat> format = ImageFormatOf(path);
  // An unknown extension leaves a reason, which is what keeps *format below from being read when
  // it is empty.
  std::string reason = format ? CheckImage(image) : UnknownFormat(path);
  if (reason.empty()) {
    reason = CheckWriteOptions(*format, options);
  }
  // Everything that can be refused beforehand is refused before the output is opened.
  if (!reason.empty()) {
    return CannotWrite(path.string(), reason);
  }
  std::unique_ptr<platform::OutputFile> out =
      platform::OutputFile::Open(path.string(), false, reason);
  if (!out) {
    return CannotWrite(path.string(), reason);
  }
  return WriteImage(*out, *format, image, options);
}

bool OpenExrAvailable() {
  return detail::HasExr();
}

// An empty list counts as success: only a missing one sets error, which is otherwise left as the
// caller had it.
std::optional<std::vector<ImageRecord>> ReadImageRecords(const std::filesystem::path& path,
                                                         std::string& error) {
  std::string reason;
  std::optional<std::vector<ImageRecord>> records;
  const std::optional<ImageFormat> format = ImageFormatOf(path);
  if (!format) {
    reason = UnknownFormat(path);
  } else if (*format == ImageFormat::Png) {
    records = detail::ReadPngRecords(path, reason);
  } else {
    records = detail::ReadExrRecords(path.string(), reason);
  }
  if (!records) {
    error = "cannot read '" + path.string() + "': " + reason;
  }
  return records;
}

std::optional<ImageBuffer> ReadImage(const std::filesystem::path& path, std::string& error) {
  std::string reason;
  std::optional<ImageBuffer> image;
  const std::optional<ImageFormat> format = ImageFormatOf(path);
  if (!format) {
    reason = UnknownFormat(path);
  } else if (*format == ImageFormat::Png) {
    image = detail::ReadPng(path.string(), reason);
  } else {
    image = detail::ReadExr(path.string(), reason);
  }
  // The codec's result decides, not the text of reason; error is written on failure only.
  if (!image) {
    error = "cannot read '" + path.string() + "': " + reason;
  }
  return image;
}

}  // namespace vh::img
