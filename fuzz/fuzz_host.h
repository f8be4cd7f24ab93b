// The one host of a fuzzing process, with the plug-in loaded. Made in
// LLVMFuzzerInitialize, before fuzzing starts, so that the fuzzer sees the
// plug-in's coverage from the first input; it lives for the whole run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/host.h"

namespace vfuzz {

inline vh::Host* LoadFuzzHost() {
  auto* host = new vh::Host();
  std::string error;
  if (host->loadPlugin(VAPORA_FUZZ_PLUGIN_DIR, error) == nullptr) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    std::abort();
  }
  return host;
}

}  // namespace vfuzz
