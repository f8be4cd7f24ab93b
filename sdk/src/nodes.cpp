// The scene's nodes, documents, materials, channels and shaders.
#include "access.h"

using standin::Access;
using standin::As;
using standin::From;
using standin::Tables;

namespace cinema {

namespace {
// Forwards the calls on nodes, links, channels and shaders to the host's operation tables. An SDK
// object here is the host's handle under another type: N or As casts it on the way in, From casts
// the answer on the way out, and a null handle stays nullptr both ways. Start-up must have taken
// the tables before any of these calls, since Tables() dereferences its pointer without a check.
VhNode* N(const C4DAtom* node) {
  return As<VhNode>(node);
}
}  // namespace

Int32 C4DAtom::GetType() const {
  return Tables().node->getType(N(this));
}

Bool C4DAtom::Message(Int32 type, void* data) {
  return Tables().node->message(N(this), type, data) != 0;
}

// Only the flags reach the host; the AliasTrans argument is ignored.
C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans*) const {
  return From<C4DAtom>(Tables().node->clone(N(this), static_cast<int32_t>(flags)));
}

Bool C4DAtom::SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags) {
  // Data that holds no host value is refused here, before the host is called.
  if (Access::Value(t_data) == nullptr) {
    return false;
  }
  const VhDescId raw = Access::Host(id);
  return Tables().node->setParameter(N(this), &raw, Access::Value(t_data),
                                     static_cast<int32_t>(flags)) != 0;
}

BaseDocument* GeListNode::GetDocument() {
  return From<BaseDocument>(Tables().node->getDocument(N(this)));
}

// N drops the const for the table's sake; the return type puts it back for the caller.
const BaseDocument* GeListNode::GetDocument() const {
  return From<BaseDocument>(Tables().node->getDocument(N(this)));
}

void GeListNode::Remove() {
  Tables().node->remove(N(this));
}

BaseContainer* BaseList2D::GetDataInstance() {
  return From<BaseContainer>(Tables().node->getDataInstance(N(this)));
}

const BaseContainer* BaseList2D::GetDataInstance() const {
  return From<BaseContainer>(Tables().node->getDataInstance(N(this)));
}

BaseList2D* BaseList2D::GetMain() {
  return From<BaseList2D>(Tables().node->getOwner(N(this)));
}

const BaseList2D* BaseList2D::GetMain() const {
  return From<BaseList2D>(Tables().node->getOwner(N(this)));
}

// A null pred goes through as a null handle, which is how CopyToAlphaChannel calls this.
void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred) {
  Tables().material->insertShader(N(this), N(shader), N(pred));
}

// A link is no node, so it is cast to its own handle type, while the document goes through N like
// other nodes.
BaseList2D* BaseLink::GetLink(BaseDocument* doc, Int32 instanceof) const {
  return From<BaseList2D>(
      Tables().document->resolveLink(As<const VhLink>(this), N(doc), instanceof));
}

const BaseList2D* BaseLink::GetLink(const BaseDocument* doc, Int32 instanceof) const {
  return From<BaseList2D>(
      Tables().document->resolveLink(As<const VhLink>(this), N(doc), instanceof));
}

RenderData* BaseDocument::GetActiveRenderData() {
  return From<RenderData>(Tables().document->getActiveRenderSettings(N(this)));
}

BaseShader* BaseShader::Alloc(Int32 type) {
  return From<BaseShader>(Tables().node->allocShader(type));
}

// Clearing the caller's pointer makes a second call on the same variable do nothing. Other copies
// of the pointer are not cleared and must not be used afterwards.
void BaseShader::Free(BaseShader*& ps) {
  if (ps != nullptr) {
    Tables().node->free(N(ps));
    ps = nullptr;
  }
}

// Holds in alpha_channel.cpp climbs with this until it gets nullptr.
BaseShader* BaseShader::GetUp() {
  return From<BaseShader>(Tables().node->getUp(N(this)));
}

// The host receives its own record when the structure wraps one, otherwise the static defaults
// that Access::Host keeps.
INITRENDERRESULT BaseShader::InitRender(const InitRenderStruct& is) {
  return static_cast<INITRENDERRESULT>(Tables().shader->initRender(N(this), Access::Host(is)));
}

void BaseShader::FreeRender() {
  Tables().shader->freeRender(N(this));
}

BaseShader* BaseChannel::GetShader() {
  return From<BaseShader>(Tables().material->getChannelShader(As<VhChannel>(this)));
}

BaseChannel* BaseMaterial::GetChannel(Int32 id) {
  return From<BaseChannel>(Tables().material->getChannel(N(this), id));
}

void BaseMaterial::Update(Bool preview, Bool rttm) {
  Tables().material->update(N(this), preview ? 1 : 0, rttm ? 1 : 0);
}

}  // namespace cinema
