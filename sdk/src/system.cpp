/*
 * Passes message dialogs and the opening of files on to the host's system table.
 */
#include "sdk_system.h"
#include "sdk_tables.h"

Int32 MessageDialog(GEMB style, const String& text) {
  return host_detail::Tables().system->messageDialog(static_cast<int32_t>(style), text.Get());
}

Bool OpenFileWithSystem(const Filename& file) {
  return host_detail::Tables().system->openFile(file.GetString().c_str()) != 0;
}
