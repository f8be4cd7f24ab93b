// What every libFuzzer entry does with its check's answer, and where a
// target's check may write files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vfuzz {

// A finding stops the run as a crash does, so libFuzzer keeps the input.
inline int StopOnFinding(const std::string& finding) {
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}

// A folder of this process's own, on a memory file system when there is one:
// a file written there for every input costs no disk.
inline std::string ScratchFolder(const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path folder = base / ("vapora-fuzz-" + target + "-" + std::to_string(::getpid()));
  fs::create_directories(folder, ec);
  return folder.string();
}

}  // namespace vfuzz
