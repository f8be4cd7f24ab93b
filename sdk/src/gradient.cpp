/*
 * Lets a plug-in create a host gradient, fill it by data or knots, and turn it into data prepared
 * for rendering. A Gradient pointer is the host's handle itself and ends with Free, while the
 * prepared data has its own handle in a GradientRenderData and ends with Release.
 */
#include "access.h"

using standin::Access;
using standin::As;
using standin::From;
using standin::Tables;

// Clearing data_ makes a second Release do nothing.
void maxon::GradientRenderData::Release() {
  if (data_ != nullptr) {
    Tables().gradient->releaseRenderData(data_);
    data_ = nullptr;
  }
}

namespace cinema {

Gradient* Gradient::Alloc() {
  return From<Gradient>(Tables().gradient->alloc());
}

// Takes the caller's pointer by reference and nulls it; other copies of the pointer are left
// dangling.
void Gradient::Free(Gradient*& grad) {
  if (grad != nullptr) {
    Tables().gradient->free(As<VhGradient>(grad));
    grad = nullptr;
  }
}

Bool Gradient::SetData(Int32 id, const GeData& data) {
  return Access::Value(data) != nullptr &&
         Tables().gradient->setData(As<VhGradient>(this), id, Access::Value(data)) != 0;
}

Int32 Gradient::InsertKnot(const maxon::GradientKnot& knot) {
  const VhGradientKnot raw{VhVector{knot.col.r, knot.col.g, knot.col.b},
                           knot.brightness,
                           knot.pos,
                           knot.bias,
                           knot.index,
                           static_cast<int32_t>(knot.interpolation)};
  return Tables().gradient->insertKnot(As<VhGradient>(this), &raw);
}

maxon::Result<maxon::GradientRenderData> Gradient::PrepareRenderData(
    const InitRenderStruct& irs) const {
  VhGradientRenderData* data = nullptr;
  const VhStatus status =
      Tables().gradient->prepareRenderData(As<const VhGradient>(this), Access::Host(irs), &data);
  // Lack of memory is told apart from other failures, and data is wrapped only after VH_OK, so a
  // failed call hands out no render data.
  if (status == VH_ERROR_MEMORY) {
    return maxon::OutOfMemoryError(MAXON_SOURCE_LOCATION);
  }
  if (status != VH_OK) {
    return maxon::UnexpectedError(MAXON_SOURCE_LOCATION);
  }
  return Access::Wrap(data);
}

}  // namespace cinema
