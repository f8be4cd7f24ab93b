// Plain value types and the host's enumerations, as the plug-in code sees them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host_abi.h"

using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using Float = double;
using Bool = bool;

// Three doubles in the order of the host's VhVector. The constructor from a VhVector is explicit,
// so a host value becomes a Vector only where the code says so; ToHost makes the copy for the
// other direction.
struct Vector {
  Float x = 0.0;
  Float y = 0.0;
  Float z = 0.0;

  constexpr Vector() = default;
  constexpr Vector(Float xIn, Float yIn, Float zIn) : x(xIn), y(yIn), z(zIn) {}
  constexpr explicit Vector(const VhVector& v) : x(v.x), y(v.y), z(v.z) {}
  constexpr VhVector ToHost() const { return VhVector{x, y, z}; }
};

// Starts as the three unit axes rather than as zeros, because Vector alone would default to 0 and
// collapse everything it is applied to.
struct SqrMat3 {
  Vector v1{1.0, 0.0, 0.0};
  Vector v2{0.0, 1.0, 0.0};
  Vector v3{0.0, 0.0, 1.0};
};

// Offset and three axes; default-constructed it is the identity.
struct Matrix {
  // Zero through Vector's own initialisers, which together with the unit axes of sqmat gives the
  // identity.
  Vector off;
  SqrMat3 sqmat;
};

// Bitwise operators for enumerations that are sets of flags.
#define HOST_ENUM_FLAGS(E)                                             \
  constexpr E operator|(E a, E b) {                                    \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) |  \
                          static_cast<std::underlying_type_t<E>>(b));  \
  }                                                                    \
  constexpr E operator&(E a, E b) {                                    \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) &  \
                          static_cast<std::underlying_type_t<E>>(b));  \
  }                                                                    \
  constexpr E operator~(E a) {                                         \
    return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a)); \
  }                                                                    \
  constexpr E& operator|=(E& a, E b) {                                 \
    return a = a | b;                                                  \
  }                                                                    \
  constexpr E& operator&=(E& a, E b) {                                 \
    return a = a & b;                                                  \
  }                                                                    \
  constexpr bool operator!(E a) {                                      \
    return static_cast<std::underlying_type_t<E>>(a) == 0;             \
  }

// The fixed underlying type can hold any 32-bit code cast from the host, named here or not, so
// test for success by comparing with OK.
enum class INITRENDERRESULT : Int32 { OK = 0 };

// Each support flag is one bit, so they combine: BUMP_SUPPORT | ALPHA_SUPPORT is 16 | 32 = 48, and
// 48 & BUMP_SUPPORT gives 16 back.
enum class SHADERINFO : Int32 { NONE = 0, BUMP_SUPPORT = 16, ALPHA_SUPPORT = 32 };
// A scoped enumeration has no bitwise operators of its own, so each set of flags needs this line.
// The ! it defines is true only when no bit is set.
HOST_ENUM_FLAGS(SHADERINFO)

enum class COPYFLAGS : Int32 { NONE = 0 };
HOST_ENUM_FLAGS(COPYFLAGS)

enum class GEMB : Int32 { OK = 0, ICONEXCLAMATION = 48 };
// GEMB::OK is 0 and adds no bit: OK | ICONEXCLAMATION stays 48, and masking with OK always gives
// 0, so OK cannot be tested for with &.
HOST_ENUM_FLAGS(GEMB)

enum class DESCFLAGS_DESC : Int32 { NONE = 0, LOADED = 2 };
HOST_ENUM_FLAGS(DESCFLAGS_DESC)

enum class DESCFLAGS_SET : Int32 { NONE = 0 };
HOST_ENUM_FLAGS(DESCFLAGS_SET)

enum class DESCFLAGS_ENABLE : Int32 { NONE = 0 };
HOST_ENUM_FLAGS(DESCFLAGS_ENABLE)

enum class TARGETAUDIENCE : Int32 { ALL = 14 };
HOST_ENUM_FLAGS(TARGETAUDIENCE)

enum class WRITEMETA : Int32 { DEFAULT = 1 };
HOST_ENUM_FLAGS(WRITEMETA)

enum class PLUGINTYPE : Int32 { SHADER = 1 };

// Alternatives, not flags, hence no bitwise operators: 2 | 3 is 3, which would read as LINEAR.
enum class GRADIENT_INTERPOLATION_TYPE : Int32 { SMOOTHKNOT = 2, LINEAR = 3 };

enum class EVENT : Int32 { NONE = 0 };
HOST_ENUM_FLAGS(EVENT)

// Kinds of generic values and data types of descriptor levels.
constexpr Int32 DATATYPE_NONE = VH_DTYPE_NONE;
// The numbers come from the host's header, so a type the host answers compares with these
// directly, without translation.
constexpr Int32 DATATYPE_LINK = VH_DTYPE_LINK;
constexpr Int32 DATATYPE_INT32 = VH_DTYPE_INT32;
constexpr Int32 DATATYPE_BOOL = VH_DTYPE_BOOL;
constexpr Int32 DATATYPE_FLOAT = VH_DTYPE_FLOAT;
constexpr Int32 CUSTOMDATATYPE_GRADIENT = VH_CUSTOMDATA_GRADIENT;

// Node messages.
constexpr Int32 MSG_UPDATE = VH_MSG_UPDATE;
constexpr Int32 MSG_DESCRIPTION_COMMAND = VH_MSG_DESCRIPTION_COMMAND;

// Entry of a parameter's description container that the editor shows as its label.
constexpr Int32 DESC_SHORT_NAME = 2;
