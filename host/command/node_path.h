// Addressing a node of a scene on the command line (--node):
//   REF                         the node with that reference in the scene file
//   MATERIAL/CHANNEL[/LAYER...] a material by 0-based index or name, a channel
//                               by number (0 to 15) or name (color, alpha),
//                               then 0-based layer indices down nested layer
//                               shaders, e.g. "0/alpha/1/0"
// Without --node: the first Vapora node in the first material's colour
// channel, directly or inside its layer shaders.
#pragma once

#include <string>

#include "command/session.h"

namespace vh::command {

// A CommandError when nothing is there.
VhNode* FindNode(Session& session, const std::string& path);

// Where a node sits, as FindNode reads it (channel paths where the node is a
// channel's shader or inside one, else its reference).
std::string DescribeLocation(Session& session, const VhNode* node);

}  // namespace vh::command
