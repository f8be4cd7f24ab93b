// The host's loggers; Loggers::Default() is net.maxon.core.logger.default.
#pragma once

#include "maxon/resultbase.h"
#include "maxon/string.h"

namespace maxon {

enum class TARGETAUDIENCE : Int32 { ALL = 14 };
VAPORA_STANDIN_ENUM_FLAGS(TARGETAUDIENCE)

enum class WRITEMETA : Int32 { DEFAULT = 1 };
VAPORA_STANDIN_ENUM_FLAGS(WRITEMETA)

class LoggerRef {
 public:
  // One line for the audience, tagged with the location of the writing
  // statement.
  Result<void> Write(TARGETAUDIENCE audience, const String& text, const SourceLocation& location,
                     WRITEMETA level = WRITEMETA::DEFAULT) const;

 private:
  friend struct ::standin::Access;
  explicit constexpr LoggerRef(const Char* id) : id_(id) {}
  const Char* id_;
};

namespace Loggers {
const LoggerRef& Default();
}  // namespace Loggers

}  // namespace maxon
