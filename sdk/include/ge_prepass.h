// The classic API's enumerations and flag sets.
#pragma once

#include "ge_sys_math.h"

namespace cinema {

enum class INITRENDERRESULT : Int32 { OK = 0 };

enum class SHADERINFO : Int32 { NONE = 0, BUMP_SUPPORT = 16, ALPHA_SUPPORT = 32 };
VAPORA_STANDIN_ENUM_FLAGS(SHADERINFO)

enum class COPYFLAGS : Int32 { NONE = 0 };
VAPORA_STANDIN_ENUM_FLAGS(COPYFLAGS)

enum class DESCFLAGS_DESC : Int32 { NONE = 0, LOADED = VH_DESCFLAGS_DESC_LOADED };
VAPORA_STANDIN_ENUM_FLAGS(DESCFLAGS_DESC)

enum class DESCFLAGS_SET : Int32 { NONE = 0 };
VAPORA_STANDIN_ENUM_FLAGS(DESCFLAGS_SET)

enum class DESCFLAGS_ENABLE : Int32 { NONE = 0 };
VAPORA_STANDIN_ENUM_FLAGS(DESCFLAGS_ENABLE)

// Message-box styles; OK | ICONEXCLAMATION is the host's style 48.
enum class GEMB : Int32 { OK = 0, ICONEXCLAMATION = 48 };
VAPORA_STANDIN_ENUM_FLAGS(GEMB)

// The button a message box was closed with.
enum class GEMB_R : Int32 { V_UNDEFINED = 0, V_OK = 1 };

enum class EVENT : Int32 { NONE = 0 };
VAPORA_STANDIN_ENUM_FLAGS(EVENT)

enum class PLUGINTYPE : Int32 { SHADER = 1 };

}  // namespace cinema
