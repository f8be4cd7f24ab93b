// Colours of three 64-bit floats.
#pragma once

#include "maxon/apibase.h"

namespace maxon {

struct Color {
  Float r = 0.0;
  Float g = 0.0;
  Float b = 0.0;

  constexpr Color() = default;
  constexpr Color(Float rIn, Float gIn, Float bIn) : r(rIn), g(gIn), b(bIn) {}
};

}  // namespace maxon
