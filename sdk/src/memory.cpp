/*
 * Takes zeroed memory from the host's allocator and gives it back there, ignoring nullptr.
 */
#include "sdk_memory.h"
#include "sdk_tables.h"

void* AllocClear(std::size_t bytes) {
  return host_detail::Tables().memory->alloc(bytes, 1);
}

void DeleteMemRaw(void* memory) {
  if (memory != nullptr) {
    host_detail::Tables().memory->free(memory);
  }
}
