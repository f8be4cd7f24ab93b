// The gradient custom data type.
#pragma once

#include "c4d_gedata.h"
#include "c4d_shader.h"
#include "maxon/gradient.h"
#include "maxon/resultbase.h"

#define CUSTOMDATATYPE_GRADIENT VH_CUSTOMDATA_GRADIENT

namespace cinema {

class Gradient : public CustomDataTypeT<CUSTOMDATATYPE_GRADIENT> {
 public:
  // A new, empty gradient, or nullptr.
  static Gradient* Alloc();
  // Frees a gradient from Alloc and clears the pointer.
  static void Free(Gradient*& grad);

  Bool SetData(Int32 id, const GeData& data);
  // The knot's index, or -1 on failure.
  Int32 InsertKnot(const maxon::GradientKnot& knot);
  // Render data for sampling the gradient from many threads.
  maxon::Result<maxon::GradientRenderData> PrepareRenderData(const InitRenderStruct& irs) const;
};

}  // namespace cinema
