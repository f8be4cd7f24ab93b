// Makes a named host operation fail on purpose, so tests can walk every
// failure path of the plug-in. Each operation counts its calls; arming an
// operation restarts its count, and the n-th call after arming fails (and,
// when asked, every call after it). Faults act only at the boundary: the
// operations the plug-in reaches through the host tables. Lock-free, since
// some of these operations run on render threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vh {

enum class FaultOp : int {
  MemoryAlloc,          // memory->alloc
  NodeAlloc,            // node->allocShader
  Clone,                // node->clone
  GradientCreate,       // gradient->alloc
  RenderDataPrepare,    // gradient->prepareRenderData
  ResourceLoad,         // resource->load
  RegisterShader,       // registry->registerShader
  RegisterDescription,  // registry->registerDescription
  DescriptionLoad,      // description->load
  ValueCreate,          // value->create
  StringCreate,         // string->create
};
inline constexpr int kFaultOpCount = 11;

// Short names, e.g. "memory", "allocShader", "renderData" (see the .cpp).
std::string_view FaultOpName(FaultOp op);
std::optional<FaultOp> FaultOpFromName(std::string_view name);

class FaultSwitch {
 public:
  // Counts one call of op; true when this call must fail.
  bool shouldFail(FaultOp op) noexcept;

  // Calls counted since the last arming or reset of op.
  std::int64_t calls(FaultOp op) const noexcept;

  // Fails the nth call (1-based) from now on; with andAfter also every later
  // call. Restarts op's count.
  void failOn(FaultOp op, std::int64_t nth, bool andAfter = false) noexcept;

  // Disarms op (its count keeps running).
  void disarm(FaultOp op) noexcept;

  // Disarms everything and sets every count to 0.
  void reset() noexcept;

 private:
  struct Slot {
    std::atomic<std::int64_t> calls{0};
    std::atomic<std::int64_t> failAt{0};  // 0: armed never
    std::atomic<bool> andAfter{false};
  };
  std::array<Slot, kFaultOpCount> slots_;
};

}  // namespace vh
