// libFuzzer entry: resource folders, their files written to a scratch folder.
#include <string>

#include "fuzz_entry.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = vfuzz::ScratchFolder("resources");
  return vfuzz::StopOnFinding(vfuzz::CheckResourceInput(data, size, scratch));
}
