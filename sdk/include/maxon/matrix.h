// A transform: an offset and three axes; default-constructed the identity.
#pragma once

#include "maxon/vec.h"

namespace maxon {

template <typename V>
struct SqrMat3 {
  V v1{1.0, 0.0, 0.0};
  V v2{0.0, 1.0, 0.0};
  V v3{0.0, 0.0, 1.0};
};

template <typename V>
struct Mat3 {
  V off;
  SqrMat3<V> sqmat;
};

using Matrix = Mat3<Vector>;

}  // namespace maxon
