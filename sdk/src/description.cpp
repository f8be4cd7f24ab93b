// Descriptors and the description being built.
#include <cstddef>
#include <type_traits>

#include "access.h"

using standin::Access;
using standin::Tables;

// Converts descriptors between the SDK's DescID and the host's VhDescId, and forwards the
// description calls to the host's table. Descriptors on their way out pass through Access::Host
// and those coming in through Access::Id. Both copy level by level, only as many levels as the
// depth says, and turn a depth out of range into an empty descriptor.
VhDescId Access::Host(const cinema::DescID& id) {
  // A button's descriptor is the host's record itself (DescriptionCommand).
  static_assert(std::is_standard_layout_v<cinema::DescID> &&
                    sizeof(cinema::DescID) == sizeof(VhDescId) &&
                    offsetof(cinema::DescID, depth_) == offsetof(VhDescId, depth) &&
                    offsetof(cinema::DescID, levels_) == offsetof(VhDescId, levels),
                "DescID is laid out as the host's descriptor");
  // Equal offsets of the levels array do not prove that its elements agree, so the fields of a
  // single level are compared as well.
  static_assert(sizeof(cinema::DescLevel) == sizeof(VhDescLevel) &&
                    offsetof(cinema::DescLevel, id) == offsetof(VhDescLevel, id) &&
                    offsetof(cinema::DescLevel, dtype) == offsetof(VhDescLevel, dtype) &&
                    offsetof(cinema::DescLevel, creator) == offsetof(VhDescLevel, creator),
                "DescLevel is laid out as the host's level");
  static_assert(
      std::is_standard_layout_v<cinema::DescriptionCommand> &&
          sizeof(cinema::DescriptionCommand) == sizeof(VhDescriptionCommand) &&
          offsetof(cinema::DescriptionCommand, _descId) == offsetof(VhDescriptionCommand, id),
      "DescriptionCommand is the host's record");

  // Zeroed first, so the levels past the depth reach the host as zeros: with a depth of 2 the loop
  // fills levels 0 and 1 only.
  VhDescId raw{};
  // A host's record of a depth out of range reads as the empty descriptor,
  // as operator[] reads it.
  if (id.depth_ < 0 || id.depth_ > VH_DESCID_MAX_DEPTH) {
    return raw;
  }
  raw.depth = id.depth_;
  for (cinema::Int32 i = 0; i < id.depth_; ++i) {
    raw.levels[i] = VhDescLevel{id.levels_[i].id, id.levels_[i].dtype, id.levels_[i].creator};
  }
  return raw;
}

cinema::DescID Access::Id(const VhDescId& raw) {
  cinema::DescID id;
  if (raw.depth < 0 || raw.depth > VH_DESCID_MAX_DEPTH) {
    return id;
  }
  id.depth_ = raw.depth;
  for (cinema::Int32 i = 0; i < raw.depth; ++i) {
    id.levels_[i] = cinema::DescLevel(raw.levels[i].id, raw.levels[i].dtype, raw.levels[i].creator);
  }
  return id;
}

namespace cinema {

// The host compares two local copies, which end with this call; pos is handed on as it came.
Bool DescID::IsPartOf(const DescID& cmp, Int32* pos) const {
  const VhDescId self = Access::Host(*this);
  const VhDescId whole = Access::Host(cmp);
  return Tables().description->isPartOf(&self, &whole, pos) != 0;
}

Bool Description::LoadDescription(Int32 id) {
  return Tables().description->load(host_, id) != 0;
}

// The answer points into this description: a later call that finds a descriptor overwrites it, and
// it ends with the description. When the host names none, single_ keeps its former value.
const DescID* Description::GetSingleDescID() {
  const VhDescId* single = Tables().description->getSingleDescId(host_);
  if (single == nullptr) {
    return nullptr;
  }
  single_ = Access::Id(*single);
  return &single_;
}

// The array argument is ignored. The result is the host's pointer under the SDK's type, so nullptr
// comes back as nullptr.
BaseContainer* Description::GetParameterI(const DescID& id, AtomArray*) {
  const VhDescId raw = Access::Host(id);
  return standin::From<BaseContainer>(Tables().description->getParameter(host_, &raw));
}

}  // namespace cinema
