// Gradient knots and the render data a gradient samples from.
#pragma once

#include <utility>

#include "maxon/col.h"

namespace maxon {

// The interpolations the host's gradients know.
enum class GRADIENT_INTERPOLATION_TYPE : Int32 { SMOOTHKNOT = 2, LINEARKNOT = 3 };

struct GradientKnot {
  Color col;
  Float brightness = 1.0;
  Float pos = 0.0;
  Float bias = 0.5;
  Int32 index = 0;
  GRADIENT_INTERPOLATION_TYPE interpolation = GRADIENT_INTERPOLATION_TYPE::SMOOTHKNOT;
};

// One reference to a gradient's render data, released with the object.
class GradientRenderData {
 public:
  GradientRenderData() = default;
  GradientRenderData(const GradientRenderData&) = delete;
  GradientRenderData& operator=(const GradientRenderData&) = delete;
  GradientRenderData(GradientRenderData&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)) {}
  GradientRenderData& operator=(GradientRenderData&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  ~GradientRenderData() { Release(); }

  // Read-only and thread-safe; position 0 to 1. Inline: every sample asks.
  Color CalcGradientPixel(Float position) const {
    VhVector colour{0.0, 0.0, 0.0};
    ::standin::Tables().gradient->calcPixel(data_, position, &colour);
    return Color(colour.x, colour.y, colour.z);
  }

 private:
  friend struct ::standin::Access;
  void Release();
  VhGradientRenderData* data_ = nullptr;
};

}  // namespace maxon
