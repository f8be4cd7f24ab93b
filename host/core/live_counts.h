// Objects of the boundary that are alive right now, process-wide. Tests take
// them before and after a scenario to see that everything handed out came
// back. Atomic because render threads create and release some of them.
#pragma once

#include <atomic>
#include <cstdint>

namespace vh {

struct LiveCounts {
  std::atomic<std::int64_t> memoryBlocks{0};
  std::atomic<std::int64_t> strings{0};
  std::atomic<std::int64_t> values{0};  // made through the value table
  std::atomic<std::int64_t> gradients{0};
  std::atomic<std::int64_t> renderData{0};
  std::atomic<std::int64_t> resources{0};
};

LiveCounts& Live();

}  // namespace vh
