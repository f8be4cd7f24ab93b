// The classic API's text: a maxon::String.
#pragma once

#include "maxon/string.h"

namespace cinema {

class String : public maxon::String {
 public:
  using maxon::String::String;
  String() = default;
  String(const maxon::String& text) : maxon::String(text) {}  // NOLINT: the same text
};

}  // namespace cinema
