// libFuzzer entry: the Vapora node, in the process's one host.
#include "fuzz_entry.h"
#include "fuzz_host.h"
#include "fuzz_inputs.h"

namespace {
vh::Host* g_host = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_host = vfuzz::LoadFuzzHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vfuzz::StopOnFinding(vfuzz::CheckNodeInput(*g_host, data, size));
}
