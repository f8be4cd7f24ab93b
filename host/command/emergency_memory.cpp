// The command's global allocation functions: the standard ones, except that
// an allocation made while an exception is being handled, when the system has
// no memory left, is served from a small fixed pool. Libraries the command
// uses (OpenEXR's compression tasks among them) copy an exception's text
// inside their handlers; with memory exhausted, that copy would throw out of
// the handler and end the process. Freeing reserved memory for it is not
// enough: under an address-space limit another thread takes what was freed
// before the handler retries. The pool is never given back; it is meant for a
// few failures, not for running short of memory.
//
// Linked into the command only, and not into sanitizer builds, whose own
// allocation functions report what these would hide.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VAPORA_SANITIZED_BUILD 1
#endif
#endif
#if !defined(VAPORA_SANITIZED_BUILD) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

constexpr std::size_t kPoolBytes = std::size_t{256} << 10;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

alignas(std::max_align_t) unsigned char g_pool[kPoolBytes];
std::atomic<std::size_t> g_poolUsed{0};

void* TakeFromPool(std::size_t size) {
  if (size > kPoolBytes) {
    return nullptr;
  }
  const std::size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
  // A request that does not fit must leave the rest for smaller ones.
  std::size_t used = g_poolUsed.load();
  do {
    if (rounded > kPoolBytes - used) {
      return nullptr;
    }
  } while (!g_poolUsed.compare_exchange_weak(used, used + rounded));
  return g_pool + used;
}

bool InPool(const void* p) {
  const auto* byte = static_cast<const unsigned char*>(p);
  return byte >= g_pool && byte < g_pool + kPoolBytes;
}

}  // namespace

void* operator new(std::size_t size) {
  if (size == 0) {
    size = 1;
  }
  for (;;) {
    if (void* p = std::malloc(size)) {
      return p;
    }
    if (std::current_exception() != nullptr) {
      if (void* p = TakeFromPool(size)) {
        return p;
      }
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void operator delete(void* p) noexcept {
  if (!InPool(p)) {
    std::free(p);
  }
}

void operator delete[](void* p) noexcept {
  ::operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept {
  ::operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  ::operator delete(p);
}

#endif
