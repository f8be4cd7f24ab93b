#include "sdk_gradient.h"

using host_detail::Tables;

void GradientRenderData::Release() {
  if (data_ != nullptr) {
    Tables().gradient->releaseRenderData(data_);
    data_ = nullptr;
  }
}

Gradient* Gradient::Alloc() {
  return reinterpret_cast<Gradient*>(Tables().gradient->alloc());
}

void Gradient::Free(Gradient*& gradient) {
  if (gradient != nullptr) {
    Tables().gradient->free(gradient->ToHost());
    gradient = nullptr;
  }
}

Bool Gradient::SetData(Int32 id, const GeData& value) {
  return value.ToHost() != nullptr && Tables().gradient->setData(ToHost(), id, value.ToHost()) != 0;
}

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
  const VhGradientKnot raw{knot.col.ToHost(), knot.brightness,
                           knot.pos,          knot.bias,
                           knot.index,        static_cast<int32_t>(knot.interpolation)};
  return Tables().gradient->insertKnot(ToHost(), &raw);
}

Result<GradientRenderData> Gradient::PrepareRenderData(const Gradient* gradient,
                                                       const InitRenderStruct& irs) {
  if (gradient == nullptr) {
    return Result<GradientRenderData>::Error(VH_ERROR_ARGUMENT);
  }
  VhGradientRenderData* data = nullptr;
  const VhStatus status =
      Tables().gradient->prepareRenderData(gradient->ToHost(), irs.ToHost(), &data);
  if (status != VH_OK) {
    return Result<GradientRenderData>::Error(status);
  }
  return Result<GradientRenderData>::Ok(GradientRenderData(data));
}
