// Memory from the host's allocator, and a small growable array built on it.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "sdk_types.h"

// Zeroed memory from the host, or nullptr.
void* AllocClear(std::size_t bytes);
// Returns memory from AllocClear to the host and clears the pointer.
void DeleteMemRaw(void* memory);

template <typename T>
void DeleteMem(T*& memory) {
  DeleteMemRaw(static_cast<void*>(memory));
  memory = nullptr;
}

// A growable array of trivially copyable records. Storage comes from the
// host's allocator, so a host that runs out of memory makes Append fail
// instead of throwing.
template <typename T>
class BaseArray {
  static_assert(std::is_trivially_copyable_v<T>, "BaseArray holds plain records only");

 public:
  BaseArray() = default;
  BaseArray(const BaseArray&) = delete;
  BaseArray& operator=(const BaseArray&) = delete;
  ~BaseArray() { Reset(); }

  // False when the storage cannot grow; the array is then unchanged.
  Bool Append(const T& item) {
    if (count_ == capacity_ && !Grow()) {
      return false;
    }
    data_[count_++] = item;
    return true;
  }

  // Empties the array and keeps its storage.
  void Flush() { count_ = 0; }

  // Empties the array and releases its storage.
  void Reset() {
    T* data = data_;
    DeleteMem(data);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

  Int32 GetCount() const { return count_; }
  Int32 GetCapacity() const { return capacity_; }
  const T& operator[](Int32 i) const { return data_[i]; }
  T& operator[](Int32 i) { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

 private:
  Bool Grow() {
    const Int32 capacity = capacity_ == 0 ? 8 : capacity_ * 2;
    T* data = static_cast<T*>(AllocClear(sizeof(T) * static_cast<std::size_t>(capacity)));
    if (data == nullptr) {
      return false;
    }
    if (count_ > 0) {
      std::memcpy(static_cast<void*>(data), data_, sizeof(T) * static_cast<std::size_t>(count_));
    }
    T* old = data_;
    DeleteMem(old);
    data_ = data;
    capacity_ = capacity;
    return true;
  }

  T* data_ = nullptr;
  Int32 count_ = 0;
  Int32 capacity_ = 0;
};
