#include "core/gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vh {
namespace {

double BiasTerm(double bias) {
  const double b = std::clamp(bias, 0.001, 0.999);
  return 1.0 / b - 2.0;
}

double Biased(double f, double biasTerm) {
  // A bias of exactly 0.5 divides a finite f by exactly 1; skipping that
  // division shortens every lookup of a gradient left at its default bias.
  if (biasTerm == 0.0 && std::fabs(f) <= std::numeric_limits<double>::max()) {
    return f;
  }
  return f / (biasTerm * (1.0 - f) + 1.0);
}

// 1 / d when x / d == x * (1 / d) for every x: d a power of two whose
// reciprocal is a double too. Else 0.
double ExactReciprocal(double d) {
  int exponent = 0;
  if (!(std::fabs(d) <= std::numeric_limits<double>::max()) ||
      std::fabs(std::frexp(d, &exponent)) != 0.5) {
    return 0.0;
  }
  const double r = 1.0 / d;
  return std::fabs(r) <= std::numeric_limits<double>::max() ? r : 0.0;
}

double Shaped(double f, std::int32_t interpolation) {
  switch (interpolation) {
    case kInterpolationStep:
      return 0.0;
    case kInterpolationCubic:
    case kInterpolationSmoothKnot:
      return f * f * (3.0 - 2.0 * f);
    default:
      return f;
  }
}

}  // namespace

std::int32_t InsertKnot(VhGradient& gradient, const VhGradientKnot& knot) {
  if (!std::isfinite(knot.pos)) {
    return -1;
  }
  gradient.knots.push_back(knot);
  return static_cast<std::int32_t>(gradient.knots.size() - 1);
}

std::unique_ptr<VhGradientRenderData> MakeGradientRenderData(const VhGradient& gradient) {
  auto data = std::make_unique<VhGradientRenderData>();
  data->knots.reserve(gradient.knots.size());
  for (const VhGradientKnot& k : gradient.knots) {
    const VhVector colour{k.col.x * k.brightness, k.col.y * k.brightness, k.col.z * k.brightness};
    data->knots.push_back(
        {k.pos, colour, k.interpolation, BiasTerm(k.bias), 0.0, {0.0, 0.0, 0.0}, 0.0});
  }
  std::stable_sort(data->knots.begin(), data->knots.end(),
                   [](const auto& a, const auto& b) { return a.pos < b.pos; });
  for (std::size_t i = 0; i + 1 < data->knots.size(); ++i) {
    auto& k0 = data->knots[i];
    const auto& k1 = data->knots[i + 1];
    k0.span = k1.pos - k0.pos;
    k0.step = {k1.colour.x - k0.colour.x, k1.colour.y - k0.colour.y, k1.colour.z - k0.colour.z};
    k0.spanReciprocal = ExactReciprocal(k0.span);
  }
  return data;
}

void GradientColourAt(const VhGradientRenderData* data, double t, VhVector& colour) {
  // Each component is stored straight into the caller's colour: a returned
  // struct went through a stack copy whose wide load had to wait for the
  // narrow stores before it, in the middle of every sample's chain.
  const auto store = [&colour](const VhVector& c) {
    colour.x = c.x;
    colour.y = c.y;
    colour.z = c.z;
  };
  if (data == nullptr || data->knots.empty()) {
    store({0.0, 0.0, 0.0});
    return;
  }
  const auto& knots = data->knots;
  if (!(t >= knots.front().pos)) {
    store(knots.front().colour);
    return;
  }
  if (t > knots.back().pos) {
    store(knots.back().colour);
    return;
  }
  const auto right = std::upper_bound(knots.begin(), knots.end(), t,
                                      [](double value, const auto& k) { return value < k.pos; });
  if (right == knots.end()) {
    store(knots.back().colour);
    return;
  }
  const auto& k1 = *right;
  const auto& k0 = *(right - 1);
  double f = 1.0;
  if (k1.pos != k0.pos) {
    const double d = t - k0.pos;
    // A division waits a dozen cycles in the middle of every sample.
    f = k0.spanReciprocal != 0.0 ? d * k0.spanReciprocal : d / k0.span;
  }
  f = Shaped(Biased(f, k0.biasTerm), k0.interpolation);
  const VhVector& c0 = k0.colour;
  colour.x = c0.x + k0.step.x * f;
  colour.y = c0.y + k0.step.y * f;
  colour.z = c0.z + k0.step.z * f;
}

}  // namespace vh
