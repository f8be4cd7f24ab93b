// Plug-in code in forms the stand-in once allowed and the host's reference
// does not: a real SDK refuses each marked line, so the stand-in must too.
#include "c4d.h"

namespace cinema {

BaseList2D* OwnerThroughAConstShader(const BaseShader* shader) {
  return shader->GetMain();  // const owner only
}
BaseList2D* OwnerOfAListNode(GeListNode* node) {
  return node->GetMain();  // declared on BaseList2D
}
const RenderData* SettingsOfAConstDocument(const BaseDocument* doc) {
  return doc->GetActiveRenderData();  // no const form
}
BaseShader* ShaderOfAConstChannel(const BaseChannel* channel) {
  return channel->GetShader();  // no const form
}
const DescID* SingleOfAConstDescription(const Description* description) {
  return description->GetSingleDescID();  // no const form
}

// The honest forms beside them compile.
const BaseList2D* Owner(const BaseShader* shader) {
  return shader->GetMain();
}
BaseList2D* Owner(BaseShader* shader) {
  return shader->GetMain();
}

}  // namespace cinema
