// The three functions every plug-in defines, which the start-up code calls.
#pragma once

#include "ge_sys_math.h"

// PluginMessage ids.
#define C4DPL_INIT_SYS 1  // load the resources: g_resource.Init()

namespace cinema {

Bool PluginStart();
Bool PluginMessage(Int32 id, void* data);
void PluginEnd();

}  // namespace cinema
