// A sample as a PNG integer of 0 to `maximum` (255 or 65535). Both PNG codecs
// quantise through this one function, so the libpng and the stb builds write
// the same pixels.
#pragma once

#include <cmath>
#include <cstdint>

namespace vh::img::detail {

inline std::uint32_t Quantise(double value, std::uint32_t maximum) {
  if (!(value > 0.0)) {  // also NaN
    return 0;
  }
  if (value >= 1.0) {
    return maximum;
  }
  return static_cast<std::uint32_t>(std::lround(value * static_cast<double>(maximum)));
}

}  // namespace vh::img::detail
