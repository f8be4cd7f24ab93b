// The host's operation tables, taken by the start-up code at the first
// start-up call and checked there, so the wrappers call through them directly.
#pragma once

#include <type_traits>

#include "host_abi.h"

namespace host_detail {

extern const VhHostTables* g_tables;

inline const VhHostTables& Tables() {
  return *g_tables;
}
inline bool HaveTables() {
  return g_tables != nullptr;
}

// The host handle behind a handle-style wrapper (and back).
template <typename Handle, typename T>
Handle* As(T* p) {
  return reinterpret_cast<Handle*>(const_cast<std::remove_const_t<T>*>(p));
}

}  // namespace host_detail
