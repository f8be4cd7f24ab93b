// The basic types of the maxon API and the location of a source statement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "standin/standin.h"

namespace maxon {

using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using Int = std::int64_t;
using UInt = std::uint64_t;
using Float64 = double;
using Float = Float64;
using Bool = bool;
using Char = char;

// Selects the constructors that take their elements as they stand.
enum class IN_PLACE_TYPE { VALUE };
inline constexpr IN_PLACE_TYPE IN_PLACE = IN_PLACE_TYPE::VALUE;

// Where a statement is: what errors and log lines carry.
class SourceLocation {
 public:
  constexpr SourceLocation(const Char* file, Int32 line) : file_(file), line_(line) {}

 private:
  friend struct ::standin::Access;
  const Char* file_;
  Int32 line_;
};

}  // namespace maxon

// The location of the statement that names it.
#define MAXON_SOURCE_LOCATION ::maxon::SourceLocation(__FILE__, __LINE__)
