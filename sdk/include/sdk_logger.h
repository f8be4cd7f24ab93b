// Lines for the host's default logger, tagged with the writing statement.
#pragma once

#include "sdk_string.h"
#include "sdk_types.h"

void WriteDefaultLogLine(TARGETAUDIENCE audience, WRITEMETA meta, const String& text,
                         const char* file, Int32 line);

#define WRITE_DEFAULT_LOG(audience, meta, text) \
  ::WriteDefaultLogLine((audience), (meta), (text), __FILE__, __LINE__)
