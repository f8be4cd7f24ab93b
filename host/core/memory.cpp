#include "core/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/live_counts.h"

namespace vh {
namespace {

constexpr std::uint64_t kLiveMagic = 0x56484d454d4c4956ULL;  // "VHMEMLIV"
constexpr std::uint64_t kDeadMagic = 0x56484d454d444541ULL;

// 16 bytes keep the block as aligned as malloc's own result.
struct alignas(16) BlockHeader {
  std::uint64_t magic;
  std::uint64_t bytes;
};

}  // namespace

void* AllocateBlock(std::size_t bytes, bool clear) noexcept {
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
    return nullptr;
  }
  void* raw = clear ? std::calloc(1, sizeof(BlockHeader) + bytes)
                    : std::malloc(sizeof(BlockHeader) + bytes);
  if (raw == nullptr) {
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(raw);
  header->magic = kLiveMagic;
  header->bytes = bytes;
  Live().memoryBlocks.fetch_add(1, std::memory_order_relaxed);
  return header + 1;
}

void FreeBlock(void* memory) noexcept {
  if (memory == nullptr) {
    return;
  }
  auto* header = static_cast<BlockHeader*>(memory) - 1;
  if (header->magic != kLiveMagic) {
    return;
  }
  header->magic = kDeadMagic;
  Live().memoryBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(header);
}

}  // namespace vh
