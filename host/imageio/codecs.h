// The PNG and OpenEXR halves of image_io; each answers an empty string on
// success or the reason of the failure (without the file name). Writers
// write into the output only; image_io commits it. A writer takes an image of
// any sample type; one of the type it stores (UInt8 or UInt16 for the bit
// depth, Float or Half) is written without a copy.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imageio/image_buffer.h"
#include "imageio/image_io.h"
#include "platform/output_file.h"

namespace vh::img::detail {

std::string WritePng(platform::OutputFile& out, const ImageBuffer& image,
                     const WriteOptions& options);
std::optional<ImageBuffer> ReadPng(const std::string& path, std::string& reason);

std::string WriteExr(platform::OutputFile& out, const ImageBuffer& image,
                     const WriteOptions& options);
std::optional<ImageBuffer> ReadExr(const std::string& path, std::string& reason);
std::optional<std::vector<ImageRecord>> ReadExrRecords(const std::string& path,
                                                       std::string& reason);
bool HasExr();
inline constexpr const char* kNoOpenExr = "OpenEXR is not available in this build (use .png)";

}  // namespace vh::img::detail
