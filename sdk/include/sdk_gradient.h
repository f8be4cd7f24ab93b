// Gradient custom data and its render data.
#pragma once

#include <utility>

#include "sdk_data.h"
#include "sdk_render.h"
#include "sdk_tables.h"
#include "sdk_types.h"

struct GradientKnot {
  Vector col;
  Float brightness = 1.0;
  Float pos = 0.0;
  Float bias = 0.5;
  Int32 index = 0;
  GRADIENT_INTERPOLATION_TYPE interpolation = GRADIENT_INTERPOLATION_TYPE::SMOOTHKNOT;
};

// Either a value or the host's error code.
template <typename T>
class Result {
 public:
  Result() = default;
  static Result Error(VhStatus error) {
    Result r;
    r.error_ = error;
    return r;
  }
  static Result Ok(T value) {
    Result r;
    r.value_ = std::move(value);
    r.error_ = VH_OK;
    return r;
  }

  Bool IsError() const { return error_ != VH_OK; }
  VhStatus GetError() const { return error_; }
  const T& GetValue() const { return value_; }

 private:
  T value_{};
  VhStatus error_ = VH_ERROR_FAILED;
};

// One reference to a gradient's render data, released with the object. An
// empty reference samples the host's default render data.
class GradientRenderData {
 public:
  GradientRenderData() = default;
  explicit GradientRenderData(VhGradientRenderData* data) : data_(data) {}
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

  // Read-only and thread-safe; position 0 to 1.
  Vector CalcGradientPixel(Float position) const {
    VhVector colour{0.0, 0.0, 0.0};
    host_detail::Tables().gradient->calcPixel(data_, position, &colour);
    return Vector(colour);
  }

  Bool IsEmpty() const { return data_ == nullptr; }

 private:
  void Release();
  VhGradientRenderData* data_ = nullptr;
};

class Gradient : public CustomDataType {
 public:
  // A new, empty gradient, or nullptr.
  static Gradient* Alloc();
  // Frees a gradient from Alloc and clears the pointer.
  static void Free(Gradient*& gradient);

  Bool SetData(Int32 id, const GeData& value);
  // The knot's index, or -1 on failure.
  Int32 InsertKnot(const GradientKnot& knot);

  // Render data for sampling the gradient from many threads.
  static Result<GradientRenderData> PrepareRenderData(const Gradient* gradient,
                                                      const InitRenderStruct& irs);

  const VhGradient* ToHost() const { return reinterpret_cast<const VhGradient*>(this); }
  VhGradient* ToHost() { return reinterpret_cast<VhGradient*>(this); }
};
