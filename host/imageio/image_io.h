// Writing and reading PNG and OpenEXR images. The format follows the file
// name's extension (.png or .exr, in any letter case).
//
// PNG: 8 or 16 bits per channel; samples are clamped to [0, 1] and rounded,
// NaN becomes 0. OpenEXR: 32-bit float (or 16-bit half float), unclamped, so
// negative, over-range and non-finite samples survive. Both encoders run on
// as many threads as the options give.
//
// Every image goes out through platform::OutputFile: a file is replaced in
// one step, never left partial, and an existing one stays untouched when the
// write fails.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imageio/image_buffer.h"
#include "imageio/image_records.h"
#include "platform/output_file.h"

namespace vh::img {

enum class ImageFormat { Png, Exr };

// By the name's extension; nothing for another one.
std::optional<ImageFormat> ImageFormatOf(const std::filesystem::path& path);

// OpenEXR's compressions that a render can ask for; all but DWAA are
// lossless. Auto, the default, is ZIP: with the command's own writer the
// fastest lossless compression to write at every size measured
// (docs/performance.md); PIZ writes smaller files.
enum class ExrCompression { None, Zip, Zips, Piz, Dwaa, Auto };

// What the file is written with: Auto resolved, the others as they are.
ExrCompression WrittenExrCompression(ExrCompression compression);

std::optional<ExrCompression> ExrCompressionNamed(std::string_view name);  // "zip", ...
std::string_view ExrCompressionName(ExrCompression compression);

struct WriteOptions {
  int pngBitsPerChannel = 8;  // 8 or 16
  int pngLevel = 6;           // zlib's compression level, 0 (none) to 9 (smallest)
  ExrCompression exrCompression = ExrCompression::Auto;
  bool exrHalf = false;                   // 16-bit half floats instead of 32-bit floats
  int threads = 0;                        // encoder threads; 0: every core
  std::vector<ImageRecord> records = {};  // what made the image (image_records.h)
  // How far the encoding is, of 1, called on the writing thread now and then.
  std::function<void(double done)> progress = {};
};

// What WriteImage refuses whatever the image: "" or the reason. Lets a
// command refuse before the work rather than after it.
std::string CheckWriteOptions(ImageFormat format, const WriteOptions& options);

// The sample type an image for the format is best held in, so that it is
// written as it is (ImageBuffer::Unset(type, ...)): UInt8 or UInt16 for PNG,
// Float or Half for OpenEXR.
SampleType StorageFor(ImageFormat format, const WriteOptions& options);

// Writes the image into out and commits it. Returns an empty string on
// success, otherwise one line: "cannot write '<name>': <reason>".
std::string WriteImage(platform::OutputFile& out, ImageFormat format, const ImageBuffer& image,
                       const WriteOptions& options = {});
// The same into a file, the format by its extension.
std::string WriteImage(const std::filesystem::path& path, const ImageBuffer& image,
                       const WriteOptions& options = {});

// Reads a PNG (as doubles in [0, 1], k / 255 or k / 65535) or an OpenEXR file
// (as floats). Grey and palette PNGs are expanded to RGB; an OpenEXR file
// gives RGBA when it has an A channel, RGB otherwise (missing colour channels
// read as 0). On failure: nothing, and error holds
// "cannot read '<path>': <reason>".
std::optional<ImageBuffer> ReadImage(const std::filesystem::path& path, std::string& error);

// False in builds without the OpenEXR library (the cross builds), where
// writing or reading .exr fails with one line that says so.
bool OpenExrAvailable();

}  // namespace vh::img
