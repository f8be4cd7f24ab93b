// Half floats as OpenEXR stores them: to the nearest, ties to even, with
// overflow to infinity, subnormals and NaN kept.
#include "imageio/half_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imageio/image_io.h"

namespace vh::img::detail {
namespace {

TEST(HalfFloat, RoundsToNearestEvenAndKeepsTheSpecialValues) {
  if (!OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    std::uint16_t bits;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3c00},
      {-2.0f, 0xc000},
      {1.0f / 3.0f, 0x3555},
      {1.0f + 0x1p-11f, 0x3c00},      // a tie: to the even neighbour below
      {1.0f + 3 * 0x1p-11f, 0x3c02},  // a tie: to the even neighbour above
      {65504.0f, 0x7bff},             // the largest half
      {65520.0f, 0x7c00},             // halfway to the next: infinity
      {0x1p-24f, 0x0001},             // the smallest subnormal
      {0x1p-26f, 0x0000},             // below half of it
      {inf, 0x7c00},
      {-inf, 0xfc00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(HalfFromFloat(c.value), c.bits);
  }
  EXPECT_TRUE(std::isnan(HalfToFloat(HalfFromFloat(std::numeric_limits<float>::quiet_NaN()))));
  EXPECT_EQ(HalfToFloat(0x3555), 0.333251953125f);
}

}  // namespace
}  // namespace vh::img::detail
