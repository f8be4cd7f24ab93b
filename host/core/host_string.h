// Reference-counted host text. The count is atomic: a text may be retained
// and released from render threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_abi.h"

struct VhString {
  explicit VhString(std::string utf8) : text(std::move(utf8)) {}
  std::atomic<std::int32_t> references{1};
  const std::string text;
};

namespace vh {

// A new text holding one reference; NULL without memory.
VhString* NewString(std::string_view utf8) noexcept;
void RetainString(VhString* text) noexcept;
void ReleaseString(VhString* text) noexcept;  // NULL is ignored
// The text of a host string; empty for NULL.
std::string StringText(const VhString* text);

}  // namespace vh
