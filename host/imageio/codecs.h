// The PNG and OpenEXR halves of image_io; each answers an empty string on
// success or the reason of the failure (without the file name).
#pragma once

#include <optional>
#include <string>

#include "imageio/image_buffer.h"

namespace vh::img::detail {

std::string WritePng(const std::string& path, const ImageBuffer& image, int bitsPerChannel);
std::optional<ImageBuffer> ReadPng(const std::string& path, std::string& reason);

std::string WriteExr(const std::string& path, const ImageBuffer& image);
std::optional<ImageBuffer> ReadExr(const std::string& path, std::string& reason);
bool HasExr();

}  // namespace vh::img::detail
