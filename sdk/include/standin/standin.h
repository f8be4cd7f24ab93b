// What only the stand-in needs: the host's operation tables, the handles
// behind the SDK's classes and the marker that keeps plug-in code away from
// both. None of it exists in the host's own SDK, so everything declared in
// namespace standin carries VAPORA_STANDIN_ONLY: plug-in code that reaches
// for it gets a deprecation diagnostic, which the plug-in's build and the
// documented-API check turn into an error.
#pragma once

#include <cstddef>
#include <type_traits>

#include "host_abi.h"

#if defined(VAPORA_SDK_BUILD)
#define VAPORA_STANDIN_ONLY
#else
#define VAPORA_STANDIN_ONLY [[deprecated("stand-in only: not part of the host's documented SDK")]]
#endif

// Bitwise operators for the enumerations that are sets of flags.
#define VAPORA_STANDIN_ENUM_FLAGS(E)                                   \
  constexpr E operator|(E a, E b) {                                    \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) |  \
                          static_cast<std::underlying_type_t<E>>(b));  \
  }                                                                    \
  constexpr E operator&(E a, E b) {                                    \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) &  \
                          static_cast<std::underlying_type_t<E>>(b));  \
  }                                                                    \
  constexpr E operator~(E a) {                                         \
    return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a)); \
  }                                                                    \
  constexpr E& operator|=(E& a, E b) {                                 \
    return a = a | b;                                                  \
  }                                                                    \
  constexpr E& operator&=(E& a, E b) {                                 \
    return a = a & b;                                                  \
  }                                                                    \
  constexpr bool operator!(E a) {                                      \
    return static_cast<std::underlying_type_t<E>>(a) == 0;             \
  }

namespace standin {

// Taken by the start-up code at the first start-up call and checked there,
// so that the wrappers call through the tables without checks.
VAPORA_STANDIN_ONLY extern const VhHostTables* g_tables;

VAPORA_STANDIN_ONLY inline const VhHostTables& Tables() {
  return *g_tables;
}
VAPORA_STANDIN_ONLY inline bool HaveTables() {
  return g_tables != nullptr;
}

// Zeroed memory from the host, or nullptr; and its return.
VAPORA_STANDIN_ONLY inline void* AllocClear(std::size_t bytes) {
  return Tables().memory->alloc(bytes, 1);
}
VAPORA_STANDIN_ONLY inline void FreeMemory(void* memory) {
  if (memory != nullptr) {
    Tables().memory->free(memory);
  }
}

// An SDK class whose object is the host's handle itself, as that handle.
template <typename Handle, typename T>
VAPORA_STANDIN_ONLY Handle* As(T* object) {
  return reinterpret_cast<Handle*>(const_cast<std::remove_const_t<T>*>(object));
}

// The host's handle as the SDK class that stands for it.
template <typename T, typename Handle>
VAPORA_STANDIN_ONLY T* From(Handle* handle) {
  return reinterpret_cast<T*>(const_cast<std::remove_const_t<Handle>*>(handle));
}

// Reaches the private state of the SDK's value classes (defined in sdk/src).
struct VAPORA_STANDIN_ONLY Access;

}  // namespace standin
