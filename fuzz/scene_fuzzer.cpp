// libFuzzer entry: scene files, parsed and then built, rendered and edited in
// the host with the plug-in loaded. A process holds one host; it is made
// before fuzzing starts, so the plug-in's coverage counts from the start.
#include <cstdio>
#include <cstdlib>

#include "core/host.h"
#include "fuzz_inputs.h"

namespace {
vh::Host* g_host = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_host = new vh::Host();
  std::string error;
  if (g_host->loadPlugin(VAPORA_FUZZ_PLUGIN_DIR, error) == nullptr) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string finding = vfuzz::CheckSceneInput(g_host, data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
