// Vectors of three 64-bit floats.
#pragma once

#include "maxon/apibase.h"

namespace maxon {

struct Vector {
  Float x = 0.0;
  Float y = 0.0;
  Float z = 0.0;

  constexpr Vector() = default;
  constexpr Vector(Float xIn, Float yIn, Float zIn) : x(xIn), y(yIn), z(zIn) {}
};

}  // namespace maxon
