// Comparing exact results: two colours are the same when every bit is.
#pragma once

#include <cstring>

#include "host_abi.h"

namespace vapora_test {

// Bit equality: NaN equals NaN and -0 differs from 0.
inline bool SameBits(const VhVector& a, const VhVector& b) {
  return std::memcmp(&a, &b, sizeof(VhVector)) == 0;
}

}  // namespace vapora_test
