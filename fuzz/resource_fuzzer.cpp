// libFuzzer entry: resource folders. The files go to a folder of this
// process's own, on a memory file system when there is one.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_entry.h"
#include "fuzz_inputs.h"

namespace {

std::string ScratchFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path folder = base / ("vapora-fuzz-resources-" + std::to_string(::getpid()));
  fs::create_directories(folder, ec);
  return folder.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = ScratchFolder();
  return vfuzz::StopOnFinding(vfuzz::CheckResourceInput(data, size, scratch));
}
