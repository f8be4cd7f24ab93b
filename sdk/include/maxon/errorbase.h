// Error objects: what a maxon::Result holds instead of a value.
#pragma once

#include "maxon/apibase.h"

namespace maxon {

// Empty, or an error of some kind.
class Error {
 public:
  constexpr Error() = default;
  constexpr explicit operator Bool() const { return kind_ != 0; }

 protected:
  // Where the error arose is not kept: nothing reads it.
  constexpr Error(Int32 kind, const SourceLocation&) : kind_(kind) {}

 private:
  friend struct ::standin::Access;
  Int32 kind_ = 0;
};

class OutOfMemoryError : public Error {
 public:
  constexpr explicit OutOfMemoryError(const SourceLocation& where) : Error(1, where) {}
};

class UnexpectedError : public Error {
 public:
  constexpr explicit UnexpectedError(const SourceLocation& where) : Error(3, where) {}
};

}  // namespace maxon
