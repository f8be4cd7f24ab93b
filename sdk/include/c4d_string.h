// The classic API's text: a maxon::String.
#pragma once

#include "maxon/string.h"

namespace cinema {

class String : public maxon::String {
 public:
  String() = default;
};

}  // namespace cinema
