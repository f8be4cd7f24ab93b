// libFuzzer entry: the Vapora node. A process holds one host, so the host and
// the loaded plug-in live for the whole run.
#include <cstdio>
#include <cstdlib>

#include "core/host.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vh::Host* host = [] {
    auto* h = new vh::Host();
    std::string error;
    if (h->loadPlugin(VAPORA_FUZZ_PLUGIN_DIR, error) == nullptr) {
      std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
      std::abort();
    }
    return h;
  }();
  const std::string finding = vfuzz::CheckNodeInput(*host, data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
