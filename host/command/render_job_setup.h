// The render job of one material channel, as render and bench both start it:
// the material of --node (or the scene's first), the channel's shader as the
// colour, and the material's alpha channel beside it when that is enabled.
#pragma once

#include "command/commands.h"
#include "render/render_job.h"

namespace vh::command {

// Opens the scene and applies the node options first. The job's size and
// threads are the caller's to set. A CommandError when the scene has no
// material or the channel holds no shader.
vh::render::RenderJob MaterialChannelJob(Session& session, const NodeOptions& node, int channel);

}  // namespace vh::command
