/*
 * Hands out heap blocks and records each address in a mutex-guarded set, which decides at release
 * whether a pointer may reach std::free.
 */
#include "core/memory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "core/live_counts.h"

namespace vh {
namespace {

struct Blocks {
  std::mutex mutex;
  std::unordered_set<void*> live;
};

Blocks& TheBlocks() {
  static Blocks blocks;
  return blocks;
}

}  // namespace

void* AllocateBlock(std::size_t bytes, bool clear) noexcept {
  // Zero bytes become one, since malloc(0) may return null.
  const std::size_t size = bytes > 0 ? bytes : 1;
  void* block = clear ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr) {
    return nullptr;
  }
  try {
    Blocks& blocks = TheBlocks();
    std::lock_guard lock(blocks.mutex);
    blocks.live.insert(block);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  Live().memoryBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void FreeBlock(void* memory) noexcept {
  if (memory == nullptr) {
    return;
  }
  {
    Blocks& blocks = TheBlocks();
    std::lock_guard lock(blocks.mutex);
    // Erased before the free: afterwards another thread could be given the same address, and its
    // insert would collide with the old entry.
    if (blocks.live.erase(memory) == 0) {
      return;
    }
  }
  Live().memoryBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(memory);
}

}  // namespace vh
