#include "sdk_logger.h"
#include "sdk_tables.h"

void WriteDefaultLogLine(TARGETAUDIENCE audience, WRITEMETA meta, const String& text,
                         const char* file, Int32 line) {
  host_detail::Tables().system->log(VH_LOGGER_DEFAULT, static_cast<int32_t>(audience),
                                    static_cast<int32_t>(meta), text.Get(), file, line);
}
