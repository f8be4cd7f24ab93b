// Parameter descriptors and the description the attribute editor shows.
#pragma once

#include "c4d_basecontainer.h"
#include "ge_prepass.h"

namespace cinema {

class AtomArray;  // no selection of several nodes reaches the stand-in's editor

// Entries of a parameter's description container.
enum {
  DESC_SHORT_NAME = 2,  // the label next to the control
};

// Data types of descriptor levels.
enum {
  DTYPE_REAL = VH_DTYPE_FLOAT,
};

struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;

  constexpr DescLevel() = default;
  constexpr explicit DescLevel(Int32 t_id) : id(t_id) {}
  constexpr DescLevel(Int32 t_id, Int32 t_datatype, Int32 t_creator)
      : id(t_id), dtype(t_datatype), creator(t_creator) {}
};

// A parameter's descriptor: up to seven levels; the first names the parameter.
class DescID {
 public:
  constexpr DescID() = default;
  template <int elementCount>
  constexpr DescID(maxon::IN_PLACE_TYPE, const DescLevel (&ids)[elementCount])
      : depth_(elementCount) {
    static_assert(elementCount <= VH_DESCID_MAX_DEPTH, "a descriptor has at most seven levels");
    for (int i = 0; i < elementCount; ++i) {
      levels_[i] = ids[i];
    }
  }

  template <typename... T>
  static DescID Create(const T&... ids) {
    const DescLevel levels[] = {DescLevel(ids)...};
    return DescID(maxon::IN_PLACE, levels);
  }

  // A level beyond the depth reads as the empty level, and so does every
  // level of a host's record whose depth is out of range.
  const DescLevel& operator[](Int32 pos) const {
    static constexpr DescLevel kNone{};
    return pos >= 0 && pos < depth_ && depth_ <= VH_DESCID_MAX_DEPTH ? levels_[pos] : kNone;
  }
  // Whether this descriptor's levels begin those of cmp.
  Bool IsPartOf(const DescID& cmp, Int32* pos) const;

 private:
  friend struct ::standin::Access;
  Int32 depth_ = 0;
  DescLevel levels_[VH_DESCID_MAX_DEPTH] = {};
};

}  // namespace cinema

// A descriptor of constant levels, e.g. ConstDescID(DescLevel(ID)).
#define ConstDescID(...) ::cinema::DescID(::maxon::IN_PLACE, {__VA_ARGS__})
// A descriptor of levels known only at run time.
#define CreateDescID(...) ::cinema::DescID::Create(__VA_ARGS__)

namespace cinema {

// The description being built for the attribute editor.
class Description {
 public:
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  // Loads the registered description of a node type.
  Bool LoadDescription(Int32 id);
  // The one descriptor the host asks for, or nullptr when it builds them all.
  const DescID* GetSingleDescID();
  // The parameter's description container, or nullptr.
  BaseContainer* GetParameterI(const DescID& id, AtomArray* ar);

 private:
  friend struct ::standin::Access;
  explicit Description(VhDescription* host) : host_(host) {}

  VhDescription* host_;
  DescID single_;  // what GetSingleDescID answers
};

// The data of MSG_DESCRIPTION_COMMAND: the host's own record, so that the
// message passes on to any node unchanged.
struct DescriptionCommand {
  DescID _descId;  // the button pressed
};

}  // namespace cinema
