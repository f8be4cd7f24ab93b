// maxon::BaseArray: a growable array of plain records. Its storage comes
// from the host's allocator, so a host without memory makes Append answer an
// error instead of throwing.
#pragma once

#include <cstring>
#include <type_traits>

#include "maxon/resultbase.h"

namespace maxon {

template <typename T>
class BaseArray {
  static_assert(std::is_trivially_copyable_v<T>, "the stand-in's BaseArray holds plain records");

 public:
  BaseArray() = default;
  BaseArray(const BaseArray&) = delete;
  BaseArray& operator=(const BaseArray&) = delete;
  ~BaseArray() { Reset(); }

  // The new element, or an error when the storage cannot grow; the array is
  // then unchanged.
  ResultRef<T> Append(const T& value) {
    if (count_ == capacity_ && !Grow()) {
      return OutOfMemoryError(MAXON_SOURCE_LOCATION);
    }
    data_[count_] = value;
    return data_[count_++];
  }

  // Empties the array and keeps its storage.
  void Flush() { count_ = 0; }

  // Empties the array and releases its storage.
  void Reset() {
    ::standin::FreeMemory(data_);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

  Int GetCount() const { return count_; }
  const T& operator[](Int i) const { return data_[i]; }
  T& operator[](Int i) { return data_[i]; }

 private:
  Bool Grow() {
    const Int capacity = capacity_ == 0 ? 8 : capacity_ * 2;
    T* data =
        static_cast<T*>(::standin::AllocClear(sizeof(T) * static_cast<std::size_t>(capacity)));
    if (data == nullptr) {
      return false;
    }
    if (count_ > 0) {
      std::memcpy(static_cast<void*>(data), data_, sizeof(T) * static_cast<std::size_t>(count_));
    }
    ::standin::FreeMemory(data_);
    data_ = data;
    capacity_ = capacity;
    return true;
  }

  T* data_ = nullptr;
  Int count_ = 0;
  Int capacity_ = 0;
};

}  // namespace maxon
