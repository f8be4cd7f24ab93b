// What one worker of a render holds for as long as it samples: what a shader
// would otherwise take and give back at every sample (a lane of a sampling
// plan), so that the worker's samples write no cache line another worker
// writes. The renderer makes one on each worker's thread; the holdings are
// given back when it ends, before the render releases its shaders.
#pragma once

#include <array>
#include <cstdint>

namespace vh::render {

class WorkerHoldings {
 public:
  struct Holding {
    const void* owner = nullptr;   // what it was taken from
    std::uint64_t generation = 0;  // the owner's, so that a new owner at the same address differs
    void* data = nullptr;
    std::uint32_t index = 0;
    void (*giveBack)(Holding&) = nullptr;
  };

  // Current on this thread until destroyed.
  WorkerHoldings();
  ~WorkerHoldings();
  WorkerHoldings(const WorkerHoldings&) = delete;
  WorkerHoldings& operator=(const WorkerHoldings&) = delete;

  // NULL on a thread that is no render worker.
  static WorkerHoldings* Current();

  Holding* find(const void* owner, std::uint64_t generation) {
    for (int i = 0; i < count_; ++i) {
      Holding& h = holdings_[static_cast<std::size_t>(i)];
      if (h.owner == owner && h.generation == generation) {
        return &h;
      }
    }
    return nullptr;
  }

  // Room for a new holding, NULL when every slot is taken (the caller then
  // takes and gives back per sample).
  Holding* add() {
    return count_ < kSlots ? &holdings_[static_cast<std::size_t>(count_++)] : nullptr;
  }

 private:
  // A render samples one or two channels; each layer graph with a plan is
  // one holding.
  static constexpr int kSlots = 8;
  std::array<Holding, kSlots> holdings_{};
  int count_ = 0;
  WorkerHoldings* previous_ = nullptr;
};

}  // namespace vh::render
