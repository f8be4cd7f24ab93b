/*
 * Builds, copies and reads tagged values. The factory functions start from an empty value, set the
 * kind and fill the one field that kind uses; the number readers switch on the kind and leave the
 * other fields alone. Text and gradient sit behind pointers, so copying a value duplicates them
 * and moving it hands them over.
 */
#include "core/value.h"

#include <cmath>
#include <limits>

#include "core/gradient.h"

// Defaulted here, not in the header, because destroying the gradient pointer needs VhGradient to
// be complete. A moved-from value keeps its kind but has lost any text or gradient, so assign or
// clear it before using it again.
VhValue::VhValue() = default;
VhValue::~VhValue() = default;
VhValue::VhValue(VhValue&& other) noexcept = default;
VhValue& VhValue::operator=(VhValue&& other) noexcept = default;

VhValue::VhValue(const VhValue& other)
    : kind(other.kind),
      integer(other.integer),
      real(other.real),
      text(other.text ? std::make_unique<std::string>(*other.text) : nullptr),
      link(other.link),
      gradient(other.gradient ? std::make_unique<VhGradient>(*other.gradient) : nullptr) {}

VhValue& VhValue::operator=(const VhValue& other) {
  if (this != &other) {
    // The copy is made first: if it throws, the target is still unchanged, and the move after it
    // cannot throw.
    VhValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

VhValue VhValue::Int32(std::int32_t v) {
  VhValue value;
  value.kind = VH_DTYPE_INT32;
  value.integer = v;
  return value;
}

VhValue VhValue::Bool(bool v) {
  VhValue value;
  value.kind = VH_DTYPE_BOOL;
  value.integer = v ? 1 : 0;
  return value;
}

VhValue VhValue::Float(double v) {
  VhValue value;
  value.kind = VH_DTYPE_FLOAT;
  value.real = v;
  return value;
}

VhValue VhValue::String(std::string v) {
  VhValue value;
  value.kind = VH_DTYPE_STRING;
  value.text = std::make_unique<std::string>(std::move(v));
  return value;
}

VhValue VhValue::Link(std::uint64_t serial) {
  VhValue value;
  value.kind = VH_DTYPE_LINK;
  value.link.serial = serial;
  return value;
}

VhValue VhValue::Gradient(const VhGradient& gradient) {
  VhValue value;
  value.kind = VH_CUSTOMDATA_GRADIENT;
  value.gradient = std::make_unique<VhGradient>(gradient);
  return value;
}

void VhValue::clear() {
  *this = VhValue();
}

namespace vh {

std::int32_t TruncateToInt32(double v) {
  // NaN would fail both comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(v)) {
    return 0;
  }
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  // Both limits are exact as doubles, so only values in range reach the cast: 3e9 gives
  // 2147483647, -2.9 gives -2.
  if (v >= kMax) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (v <= kMin) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(v);
}

double ReadFloat(const VhValue* value, double def) {
  if (value == nullptr) {
    return def;
  }
  switch (value->kind) {
    case VH_DTYPE_INT32:
    case VH_DTYPE_BOOL:
      return static_cast<double>(value->integer);
    case VH_DTYPE_FLOAT:
      return value->real;
    default:
      return def;
  }
}

std::int32_t ReadInt32(const VhValue* value, std::int32_t def) {
  if (value == nullptr) {
    return def;
  }
  switch (value->kind) {
    case VH_DTYPE_INT32:
    case VH_DTYPE_BOOL:
      return value->integer;
    case VH_DTYPE_FLOAT:
      return TruncateToInt32(value->real);
    default:
      return def;
  }
}

bool ReadBool(const VhValue* value, bool def) {
  if (value == nullptr) {
    return def;
  }
  switch (value->kind) {
    case VH_DTYPE_INT32:
    case VH_DTYPE_BOOL:
      return value->integer != 0;
    case VH_DTYPE_FLOAT:
      // NaN compares unequal to 0, hence the extra test. 0.5 is true here although ReadInt32 makes
      // it 0.
      return value->real != 0.0 && !std::isnan(value->real);
    default:
      return def;
  }
}

}  // namespace vh
