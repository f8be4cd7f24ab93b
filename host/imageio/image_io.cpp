#include "imageio/image_io.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imageio/codecs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vh::img {

namespace {

enum class Format { Png, Exr, Unknown };

Format FormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (ext == ".png") {
    return Format::Png;
  }
  if (ext == ".exr") {
    return Format::Exr;
  }
  return Format::Unknown;
}

std::string Failure(const std::filesystem::path& path, const std::string& reason) {
  return "cannot write '" + path.string() + "': " + reason;
}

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

std::string CheckOptions(const std::filesystem::path& path, const WriteOptions& options) {
  const Format format = FormatOf(path);
  if (format == Format::Unknown) {
    return "unknown image format '" + path.extension().string() + "' (use .png or .exr)";
  }
  if (format == Format::Png && options.pngBitsPerChannel != 8 && options.pngBitsPerChannel != 16) {
    return "PNG bits per channel must be 8 or 16, not " + std::to_string(options.pngBitsPerChannel);
  }
  if (format == Format::Png && (options.pngLevel < 0 || options.pngLevel > 9)) {
    return "the PNG compression level must be 0 to 9, not " + std::to_string(options.pngLevel);
  }
  if (format == Format::Exr && !detail::HasExr()) {
    return detail::kNoOpenExr;
  }
  if (options.threads < 0) {
    return "the encoder's thread count must be 0 (every core) or more";
  }
  return {};
}

// Reserves a fresh name beside the target; O_EXCL keeps two writers (or a
// stale leftover) from sharing one, and mode 0666 lets the umask decide the
// final permissions as for any new file.
std::string ReserveTemporary(const std::filesystem::path& target, std::string& reason) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + target.filename().string() + "." +
                             std::to_string(platform::ProcessId()) + "." +
                             std::to_string(counter++) + ".tmp";
    const std::string candidate = (folder / name).string();
    const int fd = platform::CreateNewFile(candidate);
    if (fd >= 0) {
      platform::CloseFile(fd);
      return candidate;
    }
    if (errno != EEXIST) {
      reason = std::strerror(errno);
      return {};
    }
  }
  reason = "no free temporary file name";
  return {};
}

}  // namespace

std::optional<ExrCompression> ExrCompressionNamed(std::string_view name) {
  for (const ExrCompression c : {ExrCompression::None, ExrCompression::Zip, ExrCompression::Zips,
                                 ExrCompression::Piz, ExrCompression::Dwaa}) {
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
  }
  return "?";
}

std::optional<SampleType> StorageFor(const std::filesystem::path& path, const WriteOptions& options,
                                     std::string& error) {
  if (std::string reason = CheckOptions(path, options); !reason.empty()) {
    error = Failure(path, reason);
    return std::nullopt;
  }
  if (FormatOf(path) == Format::Png) {
    return options.pngBitsPerChannel == 16 ? SampleType::UInt16 : SampleType::UInt8;
  }
  return options.exrHalf ? SampleType::Half : SampleType::Float;
}

std::string WriteImage(const std::filesystem::path& path, const ImageBuffer& image,
                       const WriteOptions& options) {
  const Format format = FormatOf(path);
  std::string reason = CheckOptions(path, options);
  if (reason.empty()) {
    reason = CheckImage(image);
  }
  if (!reason.empty()) {
    return Failure(path, reason);
  }
  const std::string temporary = ReserveTemporary(path, reason);
  if (temporary.empty()) {
    return Failure(path, reason);
  }
  reason = format == Format::Png ? detail::WritePng(temporary, image, options)
                                 : detail::WriteExr(temporary, image, options);
  if (reason.empty() && platform::RenameOver(temporary, path.string()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    std::remove(temporary.c_str());
    // The temporary is an inner detail; the user knows the target's name.
    for (std::size_t at = reason.find(temporary); at != std::string::npos;
         at = reason.find(temporary, at)) {
      reason.replace(at, temporary.size(), path.string());
    }
    return Failure(path, reason);
  }
  return {};
}

bool OpenExrAvailable() {
  return detail::HasExr();
}

std::optional<ImageBuffer> ReadImage(const std::filesystem::path& path, std::string& error) {
  std::string reason;
  std::optional<ImageBuffer> image;
  switch (FormatOf(path)) {
    case Format::Png:
      image = detail::ReadPng(path.string(), reason);
      break;
    case Format::Exr:
      image = detail::ReadExr(path.string(), reason);
      break;
    case Format::Unknown:
      reason = "unknown image format '" + path.extension().string() + "' (use .png or .exr)";
      break;
  }
  if (!image) {
    error = "cannot read '" + path.string() + "': " + reason;
  }
  return image;
}

}  // namespace vh::img
