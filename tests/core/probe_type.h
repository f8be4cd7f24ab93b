// A node type the tests register through the host tables, the way a
// plug-in does, so the host's side of plug-in nodes can be watched without
// the real plug-in. It records every callback call in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/resource.h"

namespace probe {

inline constexpr std::int32_t kType = 9000001;
inline constexpr std::int32_t kButton = 100;
inline constexpr std::int32_t kRelabelled = 10;  // getDDescription sets its short name
inline constexpr std::int32_t kSwitch = 11;      // Bool; enables kDependent
inline constexpr std::int32_t kDependent = 12;

struct Instance {
  int privateState = 0;  // set by tests, never copied by the host
  VhNode* node = nullptr;
};

struct Log {
  std::vector<std::string> calls;
  bool allocFails = false;
  bool initFails = false;
  int alive = 0;
};

Log& Calls();

// All callbacks given; tests clear entries to see the host's defaults.
VhNodeCallbacks Callbacks();

// A resource holding the description "XProbe" (parameters 10, 11, 12, 100).
VhResource MakeResource();

// Registers description and type through the host tables; true on success.
bool Register(vh::Host& host, const VhNodeCallbacks& callbacks, const VhResource& resource);

Instance* InstanceOf(VhNode* node);

}  // namespace probe
