// BaseContainer: a node's parameters by id. Reads answer the preset for a
// missing entry.
#pragma once

#include "c4d_gedata.h"
#include "c4d_string.h"

namespace cinema {

class C4DAtomGoal;

class BaseContainer {
 public:
  BaseContainer() = delete;
  BaseContainer(const BaseContainer&) = delete;
  BaseContainer& operator=(const BaseContainer&) = delete;

  Float GetFloat(Int32 id, Float preset = 0.0) const;
  Bool GetBool(Int32 id, Bool preset = false) const;
  Int32 GetInt32(Int32 id, Int32 preset = 0) const;
  // The custom data of that type stored under id, or nullptr.
  const CustomDataType* GetCustomDataTypeI(Int32 id, Int32 type) const;
  template <typename T>
  const T* GetCustomDataType(Int32 id) const {
    return static_cast<const T*>(GetCustomDataTypeI(id, T::DATATYPEID));
  }

  void SetFloat(Int32 id, Float v);
  void SetBool(Int32 id, Bool v);
  void SetInt32(Int32 id, Int32 v);
  void SetString(Int32 id, const maxon::String& v);
  void SetLink(Int32 id, const C4DAtomGoal* link);
  // Stores a copy.
  void SetData(Int32 id, const GeData& v);
};

}  // namespace cinema
