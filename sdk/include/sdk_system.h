// Dialogs and files handed to the operating system.
#pragma once

#include "sdk_string.h"
#include "sdk_types.h"

// A modal message box; answers the host's code of the button pressed.
Int32 MessageDialog(GEMB style, const String& text);
// Opens a file with the application the system associates with it.
Bool OpenFileWithSystem(const Filename& file);
