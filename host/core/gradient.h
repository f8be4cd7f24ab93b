// Gradient custom data (VH_CUSTOMDATA_GRADIENT) and its render data.
//
// How a gradient is read (calcPixel of the render data):
// - The render data holds the knots sorted by position (equal positions keep
//   their insertion order). A knot's colour is its colour times its
//   brightness.
// - No knots, or no render data at all (the host's default object): black.
// - t below the first knot's position, or NaN: the first knot's colour;
//   t above the last knot's position: the last knot's colour.
// - Otherwise k1 is the first knot whose position is greater than t and k0
//   the one before it; f = (t - p0) / (p1 - p0), or f = 1 (k1's colour) when
//   p1 == p0. The LEFT knot k0 decides how f is shaped:
//     bias: with b = k0's bias (clamped to 0.001 .. 0.999),
//       f = f / ((1 / b - 2) * (1 - f) + 1), which leaves f unchanged for
//       b = 0.5 exactly and pulls the middle of the segment toward k1
//       (b > 0.5) or k0 (b < 0.5);
//     interpolation 0 (step): f = 0, k0's colour holds to the next knot;
//     interpolation 1 (cubic) and 2 (smooth knot): f = f * f * (3 - 2 * f);
//     interpolation 3 (linear) and every other code: f unchanged.
//   The colour is c0 + (c1 - c0) * f per component.
// - Knots with a position that is not finite are refused by insertKnot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/container.h"
#include "host_abi.h"

struct VhGradient {
  std::vector<VhGradientKnot> knots;  // in insertion order
  VhContainer settings;               // e.g. 1002; kept as set, not interpreted
};

struct VhGradientRenderData {
  struct Knot {
    double pos;
    VhVector colour;  // knot colour times brightness
    std::int32_t interpolation;
    // Worked out once, as a lookup would: 1 / clamped bias - 2, the distance
    // to the next knot's position and the difference to its colour (0 for
    // the last knot).
    double biasTerm;
    double span;
    VhVector step;
    // 1 / span where dividing by the span is exactly multiplying by it (a
    // span that is a power of two), else 0.
    double spanReciprocal;
  };
  std::vector<Knot> knots;  // sorted by position; immutable once made
};

namespace vh {

inline constexpr std::int32_t kInterpolationStep = 0;
inline constexpr std::int32_t kInterpolationCubic = 1;
inline constexpr std::int32_t kInterpolationSmoothKnot = 2;
inline constexpr std::int32_t kInterpolationLinear = 3;

// The knot's index in insertion order, or -1 for a non-finite position.
std::int32_t InsertKnot(VhGradient& gradient, const VhGradientKnot& knot);

std::unique_ptr<VhGradientRenderData> MakeGradientRenderData(const VhGradient& gradient);

// Read-only; safe from any number of threads.
void GradientColourAt(const VhGradientRenderData* data, double t, VhVector& colour);

}  // namespace vh
