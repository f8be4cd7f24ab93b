#include "sdk_nodes.h"
#include "sdk_render.h"
#include "sdk_tables.h"

using host_detail::As;
using host_detail::Tables;

namespace {
BaseDocument* Doc(VhNode* node) {
  return reinterpret_cast<BaseDocument*>(node);
}
}  // namespace

Int32 GeListNode::GetType() const {
  return Tables().node->getType(ToHost());
}

BaseDocument* GeListNode::GetDocument() const {
  return Doc(Tables().node->getDocument(ToHost()));
}

void GeListNode::Remove() {
  Tables().node->remove(ToHost());
}

Bool GeListNode::Message(Int32 type, void* data) {
  return Tables().node->message(ToHost(), type, data) != 0;
}

BaseContainer* BaseList2D::GetDataInstance() {
  return reinterpret_cast<BaseContainer*>(Tables().node->getDataInstance(ToHost()));
}

const BaseContainer* BaseList2D::GetDataInstance() const {
  return reinterpret_cast<const BaseContainer*>(Tables().node->getDataInstance(ToHost()));
}

Bool BaseList2D::SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) {
  if (value.ToHost() == nullptr) {
    return false;
  }
  return Tables().node->setParameter(ToHost(), &id.ToHost(), value.ToHost(),
                                     static_cast<int32_t>(flags)) != 0;
}

BaseList2D* BaseList2D::GetClone(COPYFLAGS flags, AliasTrans*) const {
  return reinterpret_cast<BaseList2D*>(Tables().node->clone(ToHost(), static_cast<int32_t>(flags)));
}

BaseShader* BaseShader::Alloc(Int32 type) {
  return reinterpret_cast<BaseShader*>(Tables().node->allocShader(type));
}

void BaseShader::Free(BaseShader*& shader) {
  if (shader != nullptr) {
    Tables().node->free(shader->ToHost());
    shader = nullptr;
  }
}

BaseMaterial* BaseShader::GetOwner() const {
  return reinterpret_cast<BaseMaterial*>(Tables().node->getOwner(ToHost()));
}

INITRENDERRESULT BaseShader::InitRender(const InitRenderStruct& irs) {
  return static_cast<INITRENDERRESULT>(Tables().shader->initRender(ToHost(), irs.ToHost()));
}

void BaseShader::FreeRender() {
  Tables().shader->freeRender(ToHost());
}

BaseShader* BaseChannel::GetShader() const {
  return reinterpret_cast<BaseShader*>(Tables().material->getChannelShader(As<VhChannel>(this)));
}

BaseChannel* BaseMaterial::GetChannel(Int32 number) {
  return reinterpret_cast<BaseChannel*>(Tables().material->getChannel(ToHost(), number));
}

void BaseMaterial::InsertShader(BaseShader* shader, BaseShader* pred) {
  Tables().material->insertShader(ToHost(), NodeHandle(shader), NodeHandle(pred));
}

void BaseMaterial::Update(Bool preview, Bool rttm) {
  Tables().material->update(ToHost(), preview ? 1 : 0, rttm ? 1 : 0);
}

RenderData* BaseDocument::GetActiveRenderData() {
  return reinterpret_cast<RenderData*>(Tables().document->getActiveRenderSettings(ToHost()));
}

void EventAdd(EVENT flags) {
  Tables().document->eventAdd(static_cast<int32_t>(flags));
}
