// Half floats (IEEE binary16) as OpenEXR converts them: to the nearest, ties
// to even. Builds without OpenEXR make no half image and have no conversion.
#pragma once

#include <cstdint>

namespace vh::img::detail {

std::uint16_t HalfFromFloat(float value);
float HalfToFloat(std::uint16_t bits);

}  // namespace vh::img::detail
