/*
 * Carries generic values, containers, parameter descriptors and links between plug-in code and the
 * host's tables. A DataRef, BaseLink or BaseContainer pointer is the host's handle itself under
 * another type, so calling a method on a null one would hand null to the host. GeData and DescID
 * have state of their own: a host value created and destroyed with the object, and a copy of the
 * host's descriptor record. Tables() does not test its pointer, so the start-up code must have
 * taken the tables before a GeData is built, which rules out global ones constructed earlier.
 */
#include "sdk_data.h"
#include "sdk_nodes.h"
#include "sdk_tables.h"

using host_detail::As;
using host_detail::Tables;

// ---------------------------------------------------------------- DescID

DescID::DescID(const DescLevel& level) : raw_{} {
  // raw_{} has already zeroed the record, so the levels past the first have known contents when
  // the whole record goes to the host.
  raw_.depth = 1;
  raw_.levels[0] = VhDescLevel{level.id, level.dtype, level.creator};
}

// A depth outside 0 to VH_DESCID_MAX_DEPTH empties the whole descriptor instead of being clipped.
// operator[] relies on this, since it checks its index against the depth alone.
DescID::DescID(const VhDescId& raw) : raw_(raw) {
  if (raw_.depth < 0 || raw_.depth > VH_DESCID_MAX_DEPTH) {
    raw_ = VhDescId{};
  }
}

// With depth 2, indices 0 and 1 are read, while -1 and 2 give a default level, so callers may
// probe without knowing the depth.
DescLevel DescID::operator[](Int32 i) const {
  if (i < 0 || i >= raw_.depth) {
    return DescLevel();
  }
  const VhDescLevel& l = raw_.levels[i];
  return DescLevel(l.id, l.dtype, l.creator);
}

Bool DescID::IsPartOf(const DescID& whole, Int32* position) const {
  return Tables().description->isPartOf(&raw_, &whole.raw_, position) != 0;
}

// ---------------------------------------------------------------- links

BaseList2D* BaseLink::GetLink(BaseDocument* doc, Int32 typeFilter) const {
  VhNode* node =
      Tables().document->resolveLink(As<const VhLink>(this), NodeHandle(doc), typeFilter);
  return reinterpret_cast<BaseList2D*>(node);
}

// ---------------------------------------------------------------- values

Int32 DataRef::GetType() const {
  return Tables().value->getType(As<const VhValue>(this));
}

const CustomDataType* DataRef::GetCustomDataType(Int32 type) const {
  return static_cast<const CustomDataType*>(
      Tables().value->getCustomData(As<const VhValue>(this), type));
}

const BaseLink* DataRef::GetBaseLink() const {
  return reinterpret_cast<const BaseLink*>(Tables().value->getLink(As<const VhValue>(this)));
}

// create may answer nullptr, which is kept: the setters then change nothing and the getters answer
// DATATYPE_NONE or nullptr. The other constructors delegate here first, so value_ is settled
// before they set it.
GeData::GeData() : value_(Tables().value->create()) {}

GeData::GeData(Int32 v) : GeData() {
  SetInt32(v);
}

GeData::GeData(Float v) : GeData() {
  SetFloat(v);
}

GeData::GeData(Int32 customType, const CustomDataType& data) : GeData() {
  SetCustomDataType(customType, data);
}

GeData::~GeData() {
  Tables().value->destroy(value_);
}

void GeData::SetInt32(Int32 v) {
  if (value_ != nullptr) {
    Tables().value->setInt32(value_, v);
  }
}

void GeData::SetFloat(Float v) {
  if (value_ != nullptr) {
    Tables().value->setFloat(value_, v);
  }
}

Bool GeData::SetCustomDataType(Int32 type, const CustomDataType& data) {
  return value_ != nullptr &&
         Tables().value->setCustomData(value_, type, static_cast<const void*>(&data)) == VH_OK;
}

const DataRef* GeData::Get() const {
  return reinterpret_cast<const DataRef*>(value_);
}

// Get() only recasts the handle, so a null value_ has to be caught before a DataRef method is
// called on it; the two getters below do the same.
Int32 GeData::GetType() const {
  return value_ != nullptr ? Get()->GetType() : DATATYPE_NONE;
}

const CustomDataType* GeData::GetCustomDataType(Int32 type) const {
  return value_ != nullptr ? Get()->GetCustomDataType(type) : nullptr;
}

const BaseLink* GeData::GetBaseLink() const {
  return value_ != nullptr ? Get()->GetBaseLink() : nullptr;
}

// ---------------------------------------------------------------- containers

namespace {
// Two overloads, because As strips constness: readers get a const handle and writers a mutable
// one, chosen by the constness of this.
const VhContainer* C(const BaseContainer* c) {
  return As<const VhContainer>(c);
}
VhContainer* C(BaseContainer* c) {
  return As<VhContainer>(c);
}
}  // namespace

Float BaseContainer::GetFloat(Int32 id, Float def) const {
  return Tables().container->getFloat(C(this), id, def);
}

// The host speaks integers for truth values, so def goes in as 1 or 0 and any nonzero answer reads
// as true.
Bool BaseContainer::GetBool(Int32 id, Bool def) const {
  return Tables().container->getBool(C(this), id, def ? 1 : 0) != 0;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const {
  return Tables().container->getInt32(C(this), id, def);
}

const DataRef* BaseContainer::GetDataPointer(Int32 id) const {
  return reinterpret_cast<const DataRef*>(Tables().container->getData(C(this), id));
}

// An id without an entry gives nullptr here, before the type is looked at.
const CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 type) const {
  const DataRef* data = GetDataPointer(id);
  return data != nullptr ? data->GetCustomDataType(type) : nullptr;
}

// The writers get a status back, so success is equality with VH_OK, not a nonzero answer as in
// GetBool.
Bool BaseContainer::SetFloat(Int32 id, Float v) {
  return Tables().container->setFloat(C(this), id, v) == VH_OK;
}

Bool BaseContainer::SetBool(Int32 id, Bool v) {
  return Tables().container->setBool(C(this), id, v ? 1 : 0) == VH_OK;
}

Bool BaseContainer::SetInt32(Int32 id, Int32 v) {
  return Tables().container->setInt32(C(this), id, v) == VH_OK;
}

// A text or, in SetData, a value that the host had no memory for is reported as a failure and
// leaves the entry untouched.
Bool BaseContainer::SetString(Int32 id, const String& v) {
  return v.Get() != nullptr && Tables().container->setString(C(this), id, v.Get()) == VH_OK;
}

Bool BaseContainer::SetLink(Int32 id, BaseList2D* node) {
  return Tables().container->setLink(C(this), id, NodeHandle(node)) == VH_OK;
}

Bool BaseContainer::SetData(Int32 id, const GeData& v) {
  return v.ToHost() != nullptr && Tables().container->setData(C(this), id, v.ToHost()) == VH_OK;
}
