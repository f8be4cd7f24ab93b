#include "sdk_plugin.h"
#include "sdk_tables.h"

using host_detail::Tables;

NodeData::~NodeData() = default;

Bool NodeData::Init(GeListNode*) {
  return true;
}

void NodeData::Free(GeListNode*) {}

Bool NodeData::Message(GeListNode* node, Int32 type, void* data) {
  const auto handler = Tables().node->baseMessage;
  return handler == nullptr || handler(NodeHandle(node), type, data) != 0;
}

Bool NodeData::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  const auto handler = Tables().node->baseGetDDescription;
  if (handler == nullptr) {
    return false;
  }
  int32_t raw = static_cast<int32_t>(flags);
  const Bool result =
      handler(NodeHandle(node), reinterpret_cast<VhDescription*>(description), &raw) != 0;
  flags = static_cast<DESCFLAGS_DESC>(raw);
  return result;
}

Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const DataRef*, DESCFLAGS_ENABLE,
                            const BaseContainer*) {
  return true;
}

INITRENDERRESULT ShaderData::InitRender(BaseShader*, const InitRenderStruct&) {
  return INITRENDERRESULT::OK;
}

void ShaderData::FreeRender(BaseShader*) {}

Vector ShaderData::Output(BaseShader*, ChannelData*) {
  return Vector();
}

SHADERINFO ShaderData::GetRenderInfo(BaseShader*) {
  return SHADERINFO::NONE;
}
