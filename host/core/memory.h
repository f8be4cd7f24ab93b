// The host's memory for plug-ins. The host keeps the set of blocks it handed
// out, so the live-block count stays exact and a pointer it never handed out
// (or one freed twice) is ignored instead of corrupting the heap. Blocks are
// aligned like malloc's.
#pragma once

#include <cstddef>

namespace vh {

// NULL when there is no memory. clear zeroes every byte.
void* AllocateBlock(std::size_t bytes, bool clear) noexcept;

// NULL, foreign and already freed pointers are ignored.
void FreeBlock(void* memory) noexcept;

}  // namespace vh
