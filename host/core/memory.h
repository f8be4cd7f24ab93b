// The host's memory for plug-ins. Every block carries a small header, so the
// live-block count stays exact and a pointer the host never handed out (or
// one freed twice) is ignored instead of corrupting the heap.
#pragma once

#include <cstddef>

namespace vh {

// NULL when there is no memory. clear zeroes every byte.
void* AllocateBlock(std::size_t bytes, bool clear) noexcept;

// NULL, foreign and already freed pointers are ignored.
void FreeBlock(void* memory) noexcept;

}  // namespace vh
