/*
 * Sends a plug-in's log lines, with their source location, to the host's log through a shared
 * default logger.
 */
#include "access.h"

using standin::Access;

namespace maxon {

Result<void> LoggerRef::Write(TARGETAUDIENCE audience, const String& text,
                              const SourceLocation& location, WRITEMETA level) const {
  const Access::HostText line(text);
  ::standin::Tables().system->log(id_, static_cast<int32_t>(audience), static_cast<int32_t>(level),
                                  line.get(), Access::FileOf(location), Access::LineOf(location));
  return OK;
}

// The local static is built once, at the first call, even with several threads.
const LoggerRef& Loggers::Default() {
  static const LoggerRef logger = Access::Logger(VH_LOGGER_DEFAULT);
  return logger;
}

}  // namespace maxon
