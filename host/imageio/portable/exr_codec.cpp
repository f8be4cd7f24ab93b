// This build has no OpenEXR library; asking for an .exr file is an error
// that says so, and PNG stays available.
#include <limits>

#include "imageio/codecs.h"
#include "imageio/half_float.h"

namespace vh::img::detail {

bool HasExr() {
  return false;
}

// Unused: this build makes no half image (CheckWriteOptions refuses OpenEXR).
std::uint16_t HalfFromFloat(float) {
  return 0x7e00;  // NaN
}

float HalfToFloat(std::uint16_t) {
  return std::numeric_limits<float>::quiet_NaN();
}

std::string WriteExr(platform::OutputFile&, const ImageBuffer&, const WriteOptions&) {
  return kNoOpenExr;
}

std::optional<std::vector<ImageRecord>> ReadExrRecords(const std::string&, std::string& reason) {
  reason = kNoOpenExr;
  return std::nullopt;
}

std::optional<ImageBuffer> ReadExr(const std::string&, std::string& reason) {
  reason = kNoOpenExr;
  return std::nullopt;
}

}  // namespace vh::img::detail
