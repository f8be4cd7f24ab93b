// Message boxes, files handed to the system, change events.
#include "access.h"

using standin::Access;
using standin::Tables;

namespace cinema {

// HostText holds the text until the call returns. Any nonzero button code becomes V_OK, so the
// buttons cannot be told apart by the answer.
GEMB_R GeOutString(const maxon::String& str, GEMB flags) {
  const Access::HostText text(str);
  return Tables().system->messageDialog(static_cast<int32_t>(flags), text.get()) != 0
             ? GEMB_R::V_OK
             : GEMB_R::V_UNDEFINED;
}

Bool GeExecuteFile(const Filename& path) {
  return Tables().system->openFile(Access::Path(path).c_str()) != 0;
}

void EventAdd(EVENT eventflag) {
  Tables().document->eventAdd(static_cast<int32_t>(eventflag));
}

}  // namespace cinema
