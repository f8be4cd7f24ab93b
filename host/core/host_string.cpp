/*
 * Creates, shares and deletes reference-counted texts, keeping the live string count in step with
 * each creation and deletion.
 */
#include "core/host_string.h"

#include <new>

#include "core/live_counts.h"

namespace vh {

VhString* NewString(std::string_view utf8) noexcept {
  try {
    auto* text = new VhString(std::string(utf8));
    Live().strings.fetch_add(1, std::memory_order_relaxed);
    return text;
  } catch (...) {
    return nullptr;
  }
}

void RetainString(VhString* text) noexcept {
  if (text != nullptr) {
    text->references.fetch_add(1, std::memory_order_relaxed);
  }
}

void ReleaseString(VhString* text) noexcept {
  if (text == nullptr) {
    return;
  }
  // fetch_sub returns the old count, so 1 means this was the last reference. Acquire-release
  // ordering makes other threads' earlier use of the text finish before the delete.
  if (text->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Live().strings.fetch_sub(1, std::memory_order_relaxed);
    delete text;
  }
}

std::string StringText(const VhString* text) {
  return text != nullptr ? text->text : std::string();
}

}  // namespace vh
