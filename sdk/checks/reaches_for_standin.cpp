// Plug-in code that reaches past the documented SDK into the stand-in's own
// headers and helpers: the documented-API check must refuse it.
#include <host_abi.h>
#include <standin/standin.h>

#include "../abi/host_abi.h"
#include "c4d.h"

namespace cinema {

Bool PluginStart() {
  // The host's memory table, which a real plug-in never sees.
  void* memory = standin::AllocClear(16);
  standin::FreeMemory(memory);
  return true;
}

}  // namespace cinema
