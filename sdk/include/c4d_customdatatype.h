// Custom data types: data the host stores in containers under a type id.
#pragma once

#include "ge_sys_math.h"

namespace cinema {

// The object is the host's own data.
class CustomDataType {
 public:
  CustomDataType() = delete;
  CustomDataType(const CustomDataType&) = delete;
  CustomDataType& operator=(const CustomDataType&) = delete;
};

template <Int32 ID>
class CustomDataTypeT : public CustomDataType {
 public:
  static constexpr Int32 DATATYPEID = ID;
};

}  // namespace cinema
