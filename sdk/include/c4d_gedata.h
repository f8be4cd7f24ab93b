// GeData: one generic value.
#pragma once

#include "c4d_customdatatype.h"
#include "ge_sys_math.h"

namespace cinema {

// Kinds of generic values. DA_VOID is an untyped pointer: the host hands a
// layer's shader link that way.
enum DA : Int32 {
  DA_VOID = VH_DTYPE_LINK,
};

class GeData {
 public:
  GeData();
  explicit GeData(Int32 v);
  explicit GeData(Float v);
  // A copy of custom data of that type.
  GeData(const CustomDataType& data, Int32 type);
  GeData(const GeData&) = delete;
  GeData& operator=(const GeData&) = delete;
  ~GeData();

  // The pointer a DA_VOID value holds, else nullptr.
  void* GetVoid() const;

 private:
  friend struct ::standin::Access;
  struct View {};
  GeData(View, VhValue* borrowed) : value_(borrowed), owned_(false) {}

  VhValue* value_ = nullptr;  // nullptr only when the host had no memory for it
  bool owned_ = true;
};

}  // namespace cinema
