// Generic values and parameter containers.
#include "access.h"

using standin::Access;
using standin::As;
using standin::Tables;

namespace cinema {

// ---------------------------------------------------------------- GeData

GeData::GeData() : value_(Tables().value->create()) {}

GeData::GeData(Int32 v) : GeData() {
  // The host may fail to create a value; value_ then stays null and the number is dropped.
  if (value_ != nullptr) {
    Tables().value->setInt32(value_, v);
  }
}

GeData::GeData(Float v) : GeData() {
  if (value_ != nullptr) {
    Tables().value->setFloat(value_, v);
  }
}

GeData::GeData(const CustomDataType& data, Int32 type) : GeData() {
  if (value_ != nullptr) {
    // The host gets the address of the CustomDataType part, the same class GetCustomDataTypeI
    // casts the untyped pointer back to. Only type tells what the data is, so it has to match.
    Tables().value->setCustomData(value_, type, static_cast<const void*>(&data));
  }
}

GeData::~GeData() {
  // A value that is not owned is left for its holder to destroy.
  if (owned_) {
    Tables().value->destroy(value_);
  }
}

void* GeData::GetVoid() const {
  // The host's untyped pointers are its link handles.
  return value_ != nullptr ? const_cast<VhLink*>(Tables().value->getLink(value_)) : nullptr;
}

// ---------------------------------------------------------------- BaseContainer

namespace {
// The two overloads keep constness: getters reach the host with a const handle, setters with a
// writable one.
const VhContainer* C(const BaseContainer* c) {
  return As<const VhContainer>(c);
}
VhContainer* C(BaseContainer* c) {
  return As<VhContainer>(c);
}
}  // namespace

Float BaseContainer::GetFloat(Int32 id, Float preset) const {
  return Tables().container->getFloat(C(this), id, preset);
}

Bool BaseContainer::GetBool(Int32 id, Bool preset) const {
  return Tables().container->getBool(C(this), id, preset ? 1 : 0) != 0;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 preset) const {
  return Tables().container->getInt32(C(this), id, preset);
}

// Gives null when the container has no entry for id. The concrete class is not checked here, so a
// caller that casts further relies on having passed the right type.
const CustomDataType* BaseContainer::GetCustomDataTypeI(Int32 id, Int32 type) const {
  const VhValue* stored = Tables().container->getData(C(this), id);
  return stored != nullptr
             ? static_cast<const CustomDataType*>(Tables().value->getCustomData(stored, type))
             : nullptr;
}

void BaseContainer::SetFloat(Int32 id, Float v) {
  Tables().container->setFloat(C(this), id, v);
}

void BaseContainer::SetBool(Int32 id, Bool v) {
  Tables().container->setBool(C(this), id, v ? 1 : 0);
}

void BaseContainer::SetInt32(Int32 id, Int32 v) {
  Tables().container->setInt32(C(this), id, v);
}

void BaseContainer::SetString(Int32 id, const maxon::String& v) {
  const Access::HostText text(v);
  // A literal needs a new host text, which may fail to be made; the entry under id then stays as
  // it was.
  if (text.get() != nullptr) {
    Tables().container->setString(C(this), id, text.get());
  }
}

void BaseContainer::SetLink(Int32 id, const C4DAtomGoal* link) {
  Tables().container->setLink(C(this), id, As<VhNode>(link));
}

void BaseContainer::SetData(Int32 id, const GeData& v) {
  // A GeData whose host value could not be created leaves the entry untouched.
  if (Access::Value(v) != nullptr) {
    Tables().container->setData(C(this), id, Access::Value(v));
  }
}

}  // namespace cinema
