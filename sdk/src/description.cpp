#include "sdk_description.h"
#include "sdk_tables.h"

using host_detail::Tables;

Bool Description::LoadDescription(Int32 nodeType) {
  return Tables().description->load(ToHost(), nodeType) != 0;
}

Bool Description::GetSingleDescID(DescID& id) const {
  const VhDescId* single =
      Tables().description->getSingleDescId(reinterpret_cast<const VhDescription*>(this));
  if (single == nullptr) {
    return false;
  }
  id = DescID(*single);
  return true;
}

BaseContainer* Description::GetParameterI(const DescID& id) {
  return reinterpret_cast<BaseContainer*>(
      Tables().description->getParameter(ToHost(), &id.ToHost()));
}
