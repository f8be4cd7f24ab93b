/*
 * Maps fault operations to short names and back, and decides for each counted call whether it must
 * fail. Every operation has its own slot of relaxed atomics, so counting one never disturbs
 * another.
 */
#include "core/fault_switch.h"

namespace vh {
namespace {

// Listed in the order of the FaultOp enumerators, because both lookups treat the enumerator's
// value as the index.
constexpr std::array<std::string_view, kFaultOpCount> kNames = {
    "memory",          "allocShader", "clone",          "gradient",
    "renderData",      "resource",    "registerShader", "registerDescription",
    "descriptionLoad", "value",       "string"};

}  // namespace

std::string_view FaultOpName(FaultOp op) {
  return kNames[static_cast<std::size_t>(op)];
}

std::optional<FaultOp> FaultOpFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      return static_cast<FaultOp>(i);
    }
  }
  return std::nullopt;
}

bool FaultSwitch::shouldFail(FaultOp op) noexcept {
  Slot& slot = slots_[static_cast<std::size_t>(op)];
  // fetch_add returns the old count, so the first call is number 1. With failAt 3, calls 1 and 2
  // pass, call 3 fails, and call 4 fails only if andAfter is set.
  const std::int64_t call = slot.calls.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::int64_t failAt = slot.failAt.load(std::memory_order_relaxed);
  if (failAt == 0) {
    return false;
  }
  return call == failAt || (call > failAt && slot.andAfter.load(std::memory_order_relaxed));
}

std::int64_t FaultSwitch::calls(FaultOp op) const noexcept {
  return slots_[static_cast<std::size_t>(op)].calls.load(std::memory_order_relaxed);
}

void FaultSwitch::failOn(FaultOp op, std::int64_t nth, bool andAfter) noexcept {
  Slot& slot = slots_[static_cast<std::size_t>(op)];
  slot.calls.store(0, std::memory_order_relaxed);
  slot.andAfter.store(andAfter, std::memory_order_relaxed);
  // An nth of zero or less leaves the operation disarmed, though its count has still restarted.
  slot.failAt.store(nth > 0 ? nth : 0, std::memory_order_relaxed);
}

void FaultSwitch::disarm(FaultOp op) noexcept {
  slots_[static_cast<std::size_t>(op)].failAt.store(0, std::memory_order_relaxed);
}

void FaultSwitch::reset() noexcept {
  for (Slot& slot : slots_) {
    slot.failAt.store(0, std::memory_order_relaxed);
    slot.andAfter.store(false, std::memory_order_relaxed);
    slot.calls.store(0, std::memory_order_relaxed);
  }
}

}  // namespace vh
