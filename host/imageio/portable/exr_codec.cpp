// This build has no OpenEXR library; asking for an .exr file is an error
// that says so, and PNG stays available.
#include "imageio/codecs.h"

namespace vh::img::detail {

bool HasExr() {
  return false;
}

std::string WriteExr(platform::OutputFile&, const ImageBuffer&) {
  return kNoOpenExr;
}

std::optional<ImageBuffer> ReadExr(const std::string&, std::string& reason) {
  reason = kNoOpenExr;
  return std::nullopt;
}

}  // namespace vh::img::detail
