// maxon::HashSet: a set of values found by their hash codes. Its table comes
// from the host's allocator, so a host without memory makes Insert answer an
// error instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "maxon/resultbase.h"

namespace maxon {

template <typename T>
class HashSet {
  static_assert(std::is_pointer_v<T> || std::is_integral_v<T>,
                "the stand-in's HashSet holds pointers and integers");

 public:
  HashSet() = default;
  HashSet(const HashSet&) = delete;
  HashSet& operator=(const HashSet&) = delete;
  ~HashSet() { ::standin::FreeMemory(slots_); }

  // The set's element equal to value, added first if there was none; added
  // says whether it was. An error when the table cannot grow to add it; the
  // set is then unchanged.
  ResultRef<const T> Insert(const T& value, Bool& added) {
    added = false;
    if (capacity_ > 0) {
      Slot& slot = SlotFor(value);
      if (slot.used) {
        return slot.value;
      }
    }
    // Half full at most, so that a probe ends after a step or two.
    if ((count_ + 1) * 2 > capacity_ && !Grow()) {
      return OutOfMemoryError(MAXON_SOURCE_LOCATION);
    }
    Slot& slot = SlotFor(value);
    slot.value = value;
    slot.used = true;
    count_ = count_ + 1;
    added = true;
    return slot.value;
  }

 private:
  struct Slot {
    T value;
    Bool used;
  };

  static UInt HashOf(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<UInt>(reinterpret_cast<std::uintptr_t>(value));
    } else {
      return static_cast<UInt>(value);
    }
  }

  // The slot that holds value, or the empty one where it belongs: Fibonacci
  // hashing spreads aligned addresses over the table, linear probing finds
  // the slot.
  Slot& SlotFor(const T& value) {
    const UInt mask = static_cast<UInt>(capacity_) - 1;
    UInt i = (HashOf(value) * 0x9E3779B97F4A7C15ull) >> shift_;
    while (slots_[i].used && slots_[i].value != value) {
      i = (i + 1) & mask;
    }
    return slots_[i];
  }

  Bool Grow() {
    const Int capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    if (static_cast<std::size_t>(capacity) > SIZE_MAX / sizeof(Slot)) {
      return false;
    }
    Slot* slots = static_cast<Slot*>(
        ::standin::AllocClear(sizeof(Slot) * static_cast<std::size_t>(capacity)));
    if (slots == nullptr) {
      return false;
    }
    Slot* old = slots_;
    const Int oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    shift_ = shift_ == 0 ? 64 - 4 : shift_ - 1;
    for (Int i = 0; i < oldCapacity; ++i) {
      if (old[i].used) {
        SlotFor(old[i].value) = old[i];
      }
    }
    ::standin::FreeMemory(old);
    return true;
  }

  Slot* slots_ = nullptr;
  Int count_ = 0;
  Int capacity_ = 0;
  // 64 less the bits of the table's size: the hash's top bits pick the slot.
  Int shift_ = 0;
};

}  // namespace maxon
