// The same plug-in code through the documented SDK only: the check's control
// case, which must pass.
#include "c4d.h"

namespace cinema {

Bool PluginStart() {
  maxon::BaseArray<Int32> memory;
  iferr(memory.Append(16)) {
    return false;
  }
  return true;
}

}  // namespace cinema
