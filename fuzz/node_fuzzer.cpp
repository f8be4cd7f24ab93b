// libFuzzer entry: the Vapora node. A process holds one host, so the host and
// the loaded plug-in live for the whole run; they are made before fuzzing
// starts, so that the fuzzer sees the plug-in's coverage from the first input.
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
  const std::string finding = vfuzz::CheckNodeInput(*g_host, data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
