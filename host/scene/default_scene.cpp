/*
 * Builds the starting scene in memory, one render setting and one material that owns its single
 * shader, and returns it by value.
 */
#include "scene/scene.h"

namespace vh::scene {

Scene DefaultScene() {
  Scene scene;
  RenderSettings& settings = scene.renderSettings.emplace_back();
  settings.name = "Render Settings";
  settings.parameters.setInt32(kRenderEngineParam, 0);
  settings.parameters.setFloat(kRenderAspectParam, 1.0);

  Material& material = scene.materials.emplace_back();
  material.type = kStandardMaterialType;
  material.name = "Vapora Material";
  material.parameters.setBool(ChannelEnableParam(kColorChannel), true);
  // Must spell the same text as shader.reference below, since links name nodes by reference.
  material.parameters.setLink(ChannelShaderParam(kColorChannel), "vapora");

  ShaderNode& shader = material.shaders.emplace_back();
  shader.reference = "vapora";
  shader.type = kVaporaShaderType;
  shader.name = "Vapora";
  return scene;
}

}  // namespace vh::scene
