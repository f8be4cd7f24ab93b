// Generic values: what a parameter container stores under an id, and what
// crosses the boundary as VhValue. Kinds are the VH_DTYPE_* codes; custom
// data (only the gradient, VH_CUSTOMDATA_GRADIENT) is deep-copied with the
// value.
//
// Reading a value as a number (the rule of every container read):
// - Int32 and Bool read as their number (Bool is 0 or 1);
// - Float reads as itself; as Int32 it is truncated toward zero and
//   saturated to the Int32 range, NaN gives 0; as Bool it is true when it is
//   neither 0 nor NaN;
// - Int32 reads as Bool true when it is not 0;
// - every other kind (none, string, link, custom data) reads as the default.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host_abi.h"

// A link names its node by serial id; it is resolved among the live nodes of
// a document, so a link to a freed or moved node resolves to nothing.
struct VhLink {
  std::uint64_t serial = 0;
};

struct VhValue {
  VhValue();
  ~VhValue();
  VhValue(const VhValue& other);
  VhValue& operator=(const VhValue& other);
  VhValue(VhValue&& other) noexcept;
  VhValue& operator=(VhValue&& other) noexcept;

  static VhValue Int32(std::int32_t v);
  static VhValue Bool(bool v);
  static VhValue Float(double v);
  static VhValue String(std::string v);
  static VhValue Link(std::uint64_t serial);
  static VhValue Gradient(const VhGradient& gradient);  // copied

  void clear();  // back to kind none

  std::int32_t kind = VH_DTYPE_NONE;
  std::int32_t integer = 0;              // Int32 and Bool
  double real = 0.0;                     // Float
  std::unique_ptr<std::string> text;     // String: apart, so that numbers stay small
  VhLink link;                           // Link
  std::unique_ptr<VhGradient> gradient;  // VH_CUSTOMDATA_GRADIENT
};

namespace vh {

double ReadFloat(const VhValue* value, double def);
std::int32_t ReadInt32(const VhValue* value, std::int32_t def);
bool ReadBool(const VhValue* value, bool def);

// Float to Int32: toward zero, saturated, NaN 0.
std::int32_t TruncateToInt32(double v);

}  // namespace vh
