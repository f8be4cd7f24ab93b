// A parameter of the Vapora node as a user names it on the command line: its
// id; its name in any letter case (VAPORA_SCALE, vapora_scale); or, where no
// other parameter has it, its label in the editor in the language loaded
// (Scale, "noise strength").
#pragma once

#include <cstdint>
#include <string>

#include "command/session.h"

namespace vh::command {

enum class ParameterUse { Value, Button };

// A CommandError, its line led by prefix, for an unknown name (with the
// closest one suggested) or a label several parameters share.
std::int32_t ResolveParameter(Session& session, const std::string& text, ParameterUse use,
                              const std::string& prefix = "");

}  // namespace vh::command
