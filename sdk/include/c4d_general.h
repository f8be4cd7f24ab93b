// The host's services: message boxes, the system's file handler, events.
#pragma once

#include "c4d_file.h"
#include "c4d_string.h"
#include "ge_prepass.h"

namespace cinema {

// A modal message box.
GEMB_R GeOutString(const maxon::String& str, GEMB flags);
// Opens a file with the application the system associates with it.
Bool GeExecuteFile(const Filename& path);
// Asks the host for a global change event.
void EventAdd(EVENT eventflag = EVENT::NONE);

}  // namespace cinema
