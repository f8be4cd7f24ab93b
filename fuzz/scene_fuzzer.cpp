// libFuzzer entry: scene files, parsed, read back from a scratch folder, and
// then built, rendered and edited in the process's one host.
#include <string>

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
  static const std::string scratch = vfuzz::ScratchFolder("scene");
  return vfuzz::StopOnFinding(vfuzz::CheckSceneInput(g_host, data, size, scratch));
}
