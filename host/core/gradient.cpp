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
    data->knots.push_back({k.pos, colour, k.bias, k.interpolation, BiasTerm(k.bias), 0.0});
  }
  std::stable_sort(data->knots.begin(), data->knots.end(),
                   [](const auto& a, const auto& b) { return a.pos < b.pos; });
  for (std::size_t i = 0; i + 1 < data->knots.size(); ++i) {
    data->knots[i].span = data->knots[i + 1].pos - data->knots[i].pos;
  }
  return data;
}

VhVector GradientColourAt(const VhGradientRenderData* data, double t) {
  if (data == nullptr || data->knots.empty()) {
    return {0.0, 0.0, 0.0};
  }
  const auto& knots = data->knots;
  if (!(t >= knots.front().pos)) {
    return knots.front().colour;
  }
  if (t > knots.back().pos) {
    return knots.back().colour;
  }
  const auto right = std::upper_bound(knots.begin(), knots.end(), t,
                                      [](double value, const auto& k) { return value < k.pos; });
  if (right == knots.end()) {
    return knots.back().colour;
  }
  const auto& k1 = *right;
  const auto& k0 = *(right - 1);
  double f = 1.0;
  if (k1.pos != k0.pos) {
    f = (t - k0.pos) / k0.span;
  }
  f = Shaped(Biased(f, k0.biasTerm), k0.interpolation);
  const VhVector& c0 = k0.colour;
  const VhVector& c1 = k1.colour;
  return {c0.x + (c1.x - c0.x) * f, c0.y + (c1.y - c0.y) * f, c0.z + (c1.z - c0.z) * f};
}

}  // namespace vh
