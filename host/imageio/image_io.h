// Writing and reading PNG and OpenEXR images. The format follows the file
// name's extension (.png or .exr, in any letter case).
//
// PNG: 8 or 16 bits per channel; samples are clamped to [0, 1] and rounded,
// NaN becomes 0. OpenEXR: 32-bit float, unclamped, so negative, over-range
// and non-finite samples survive.
//
// Every image goes out through platform::OutputFile: a file is replaced in
// one step, never left partial, and an existing one stays untouched when the
// write fails.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "imageio/image_buffer.h"
#include "platform/output_file.h"

namespace vh::img {

enum class ImageFormat { Png, Exr };

// By the name's extension; nothing for another one.
std::optional<ImageFormat> ImageFormatOf(const std::filesystem::path& path);

struct WriteOptions {
  int pngBitsPerChannel = 8;  // 8 or 16; ignored for OpenEXR
};

// What WriteImage refuses whatever the image: "" or the reason. Lets a
// command refuse before the work rather than after it.
std::string CheckWriteOptions(ImageFormat format, const WriteOptions& options);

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
