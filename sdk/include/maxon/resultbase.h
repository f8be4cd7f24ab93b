// maxon::Result: a value or the error that took its place, and the iferr
// forms that pass an error on (iferr_scope, iferr_return) or handle it where
// it happens (iferr).
#pragma once

#include <utility>

#include "maxon/errorbase.h"

namespace maxon {

// What a Result<void> function returns on success.
struct OkType {};
inline constexpr OkType OK{};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a result
  Result(const Error& error) : error_(error) {}  // NOLINT: so is an error

  Bool HasError() const { return static_cast<Bool>(error_); }
  const Error& GetError() const { return error_; }
  // Only meaningful when there is no error.
  const T& GetValue() const& { return value_; }
  T& GetValue() & { return value_; }
  T&& GetValue() && { return std::move(value_); }

 private:
  T value_{};
  Error error_;
};

template <>
class Result<void> {
 public:
  Result(OkType) {}                              // NOLINT
  Result(const Error& error) : error_(error) {}  // NOLINT

  Bool HasError() const { return static_cast<Bool>(error_); }
  const Error& GetError() const { return error_; }

 private:
  Error error_;
};

// A result that refers to an element of a container.
template <typename T>
class Result<T&> {
 public:
  Result(T& value) : value_(&value) {}           // NOLINT
  Result(const Error& error) : error_(error) {}  // NOLINT

  Bool HasError() const { return static_cast<Bool>(error_); }
  const Error& GetError() const { return error_; }
  T& GetValue() const { return *value_; }

 private:
  T* value_ = nullptr;
  Error error_;
};

template <typename T>
using ResultRef = Result<T&>;

namespace details {

template <typename T>
Error ErrorOf(const Result<T>& result) {
  return result.GetError();
}

// The error iferr_return takes out of a result, for the return after it.
class ErrorScope {
 public:
  ErrorScope() {}  // NOLINT: user-provided, so that an unused scope is no warning
  explicit operator Bool() const { return static_cast<Bool>(error_); }
  Error Take() { return std::exchange(error_, Error()); }

  template <typename T>
  friend T operator%(Result<T>&& result, ErrorScope& scope) {
    if (result.HasError()) {
      scope.error_ = result.GetError();
      return T{};
    }
    return std::move(result).GetValue();
  }
  friend void operator%(Result<void>&& result, ErrorScope& scope) {
    scope.error_ = ErrorOf(result);
  }
  template <typename T>
  friend void operator%(Result<T&>&& result, ErrorScope& scope) {
    scope.error_ = ErrorOf(result);
  }

 private:
  Error error_;
};

}  // namespace details
}  // namespace maxon

// Opens a function that passes errors on with iferr_return.
#define iferr_scope ::maxon::details::ErrorScope iferr_scope_handler_

// expr iferr_return: the value of expr, or a return of its error. A result
// that refers to an element yields nothing here.
#define iferr_return        \
  % iferr_scope_handler_;   \
  if (iferr_scope_handler_) \
  return iferr_scope_handler_.Take()

// iferr (expr) { ... }: the block runs, with the error named err, when expr
// gave an error.
#define iferr(...) if (const ::maxon::Error err = ::maxon::details::ErrorOf(__VA_ARGS__); err)
