// A shader type of the tests' own that counts what the host asks of it:
// preparations, releases and samples. Its colour is a plain function of the
// point, so a composite over it can be worked out by hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/host.h"

namespace hostile {

inline constexpr std::int32_t kCountingType = 9000015;

struct Counts {
  std::atomic<std::int64_t> preparations{0};
  std::atomic<std::int64_t> releases{0};
  std::atomic<std::int64_t> samples{0};
};

inline Counts& CountingCalls() {
  static Counts counts;
  return counts;
}

inline VhVector CountingColour(const VhVector& p) {
  return {p.x, p.y, p.x * p.y + 0.25};
}

// Registers the type in the host's world, as a plug-in's registration ends.
inline void RegisterCountingShader(vh::Host& host) {
  static int instance = 0;
  VhNodeCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.alloc = [] { return reinterpret_cast<VhInstance*>(&instance); };
  callbacks.initRender = [](VhInstance*, VhNode*, const VhInitRenderStruct*) -> std::int32_t {
    CountingCalls().preparations.fetch_add(1);
    return VH_OK;
  };
  callbacks.freeRender = [](VhInstance*, VhNode*) { CountingCalls().releases.fetch_add(1); };
  callbacks.output = [](VhInstance*, const VhNode*, VhChannelData* cd, VhVector* colour) {
    CountingCalls().samples.fetch_add(1, std::memory_order_relaxed);
    *colour = CountingColour(cd->p);
  };
  vh::ShaderType type;
  type.id = kCountingType;
  type.name = "Counting";
  type.callbacks = callbacks;
  type.plugin = -1;
  host.world().shaderTypes[kCountingType] = type;
}

}  // namespace hostile
