// The same plug-in code through the documented SDK only, with a system
// header in angle brackets: the check's control case, which must pass.
#include <cmath>

#include "c4d.h"

namespace cinema {

Bool PluginStart() {
  maxon::BaseArray<Int32> memory;
  iferr(memory.Append(static_cast<Int32>(std::sqrt(256.0)))) {
    return false;
  }
  return true;
}

}  // namespace cinema
