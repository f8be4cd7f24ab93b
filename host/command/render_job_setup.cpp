/*
 * Opens the session's scene, settles on one material and fills a job with the shaders its channels
 * hold. The job refers to nodes of the session's host, so it must not outlive the session.
 */
#include "command/render_job_setup.h"

#include <string>

#include "command/command_error.h"
#include "core/scene_ops.h"

namespace vh::command {

vh::render::RenderJob MaterialChannelJob(Session& session, const NodeOptions& node, int channel) {
  VhNode* material = nullptr;
  // A setting or a gradient alone also takes this route, even when no node is named.
  if (!node.node.empty() || !node.settings.empty() || !node.gradient.empty()) {
    material = OwnerMaterial(PrepareNode(session, node));
  } else {
    session.open(node.scene);
  }
  LiveScene& scene = session.scene();
  // A null from OwnerMaterial would also end here and fall back to the scene's first material.
  if (material == nullptr) {
    if (scene.materials.empty()) {
      throw InputError("the scene has no material to render");
    }
    material = scene.materials.front();
  }
  Host& host = session.host();
  vh::render::RenderJob job;
  job.document = scene.document;
  job.colour = {host.channelShader(material, channel), channel};
  if (job.colour.shader == nullptr) {
    throw CommandError("channel " + std::to_string(channel) + " of the material holds no shader");
  }
  VhNode* alpha = host.channelShader(material, kAlphaChannel);
  // When the alpha channel itself is rendered it is already the colour, so it is not added a
  // second time.
  if (channel != kAlphaChannel && alpha != nullptr &&
      host.channelEnabled(material, kAlphaChannel)) {
    job.alpha = {alpha, kAlphaChannel};
    job.hasAlpha = true;
  }
  return job;
}

}  // namespace vh::command
