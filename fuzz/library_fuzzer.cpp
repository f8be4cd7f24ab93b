// libFuzzer entry: plug-in library files, checked against their headers as
// the loader checks them before the system maps them (the bytes are never
// loaded).
#include "fuzz_entry.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vfuzz::StopOnFinding(vfuzz::CheckLibraryInput(data, size));
}
