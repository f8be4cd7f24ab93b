// Documents and their render settings.
#pragma once

#include "c4d_baselist.h"

namespace cinema {

class RenderData : public BaseList2D {};

class BaseDocument : public BaseList2D {
 public:
  // The reference shows no const form.
  RenderData* GetActiveRenderData();
};

}  // namespace cinema
