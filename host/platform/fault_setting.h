// The test switches the command reads from its environment (VAPORA_*_FAULT),
// and the wait that lets a test aim a failure at a part taken before a stop.
#pragma once

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace vh::platform {

// The whole number the variable holds; none when it is unset or not one.
inline std::optional<int> FaultNumber(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) {
    return std::nullopt;
  }
  const char* end = text + std::strlen(text);
  int n = 0;
  const auto [stop, ec] = std::from_chars(text, end, n);
  if (ec != std::errc() || stop != end) {
    return std::nullopt;
  }
  return n;
}

// Up to two seconds until stop is set: the worker holding the part before a
// failing one keeps it until the failure stopped the others.
inline void WaitForStop(const std::atomic<bool>& stop) {
  for (int i = 0; i < 2000 && !stop.load(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace vh::platform
