// A parameter of the Vapora node as a user names it on the command line: its
// id; its name in any letter case (VAPORA_SCALE, vapora_scale); or, where no
// other parameter has it, its label in the editor in the language loaded
// (Scale, "noise strength").
#pragma once

#include <cstdint>
#include <string>

#include "command/session.h"
#include "values/parameter_values.h"

namespace vh::command {

enum class ParameterUse { Value, Button };

// The parameter and how it was named: by label its value reads as the editor
// shows it, by id or name as stored (values/parameter_values.h).
struct NamedParameter {
  std::int32_t id = 0;
  values::Naming naming = values::Naming::Stored;
};

// A CommandError, its line led by prefix, for an unknown name (with the
// closest one suggested) or a label several parameters share.
NamedParameter NameParameter(Session& session, const std::string& text, ParameterUse use,
                             const std::string& prefix = "");
std::int32_t ResolveParameter(Session& session, const std::string& text, ParameterUse use,
                              const std::string& prefix = "");

}  // namespace vh::command
