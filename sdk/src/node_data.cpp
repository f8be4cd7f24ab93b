// What NodeData and ShaderData answer when a plug-in does not override them.
#include "access.h"

using standin::Access;
using standin::As;
using standin::Tables;

namespace cinema {

NodeData::~NodeData() = default;

Bool NodeData::Init(GeListNode*, Bool) {
  return true;
}

void NodeData::Free(GeListNode*) {}

// Without a handler in the host's table the message counts as accepted, whereas GetDDescription
// answers false in that case.
Bool NodeData::Message(GeListNode* node, Int32 type, void* data) {
  const auto handler = Tables().node->baseMessage;
  return handler == nullptr || handler(As<VhNode>(node), type, data) != 0;
}

Bool NodeData::GetDDescription(const GeListNode* node, Description* description,
                               DESCFLAGS_DESC& flags) const {
  const auto handler = Tables().node->baseGetDDescription;
  if (handler == nullptr) {
    return false;
  }
  // The handler changes the flags through an int32_t pointer, so they pass through a local. They
  // are copied back even when it answers false, so the caller sees its changes either way.
  int32_t raw = static_cast<int32_t>(flags);
  const Bool result = handler(As<VhNode>(node), Access::Host(description), &raw) != 0;
  flags = static_cast<DESCFLAGS_DESC>(raw);
  return result;
}

// Every parameter counts as enabled unless a plug-in overrides this.
Bool NodeData::GetDEnabling(const GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE,
                            const BaseContainer*) const {
  return true;
}

INITRENDERRESULT ShaderData::InitRender(BaseShader*, const InitRenderStruct&) {
  return INITRENDERRESULT::OK;
}

void ShaderData::FreeRender(BaseShader*) {}

// A default Vector is 0, 0, 0, so a shader without its own Output gives black.
Vector ShaderData::Output(BaseShader*, ChannelData*) {
  return Vector();
}

SHADERINFO ShaderData::GetRenderInfo(BaseShader*) {
  return SHADERINFO::NONE;
}

}  // namespace cinema
