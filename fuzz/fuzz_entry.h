// What every libFuzzer entry does with its check's answer.
#pragma once

#include <cstdio>
#include <cstdlib>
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

}  // namespace vfuzz
