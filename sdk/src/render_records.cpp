// The render-preparation record.
#include <cstddef>

#include "access.h"

using standin::Access;

namespace cinema {

InitRenderStruct::InitRenderStruct(const VhInitRenderStruct* host) : host_(host) {
  // A host with a shorter record names no document.
  if (host != nullptr &&
      host->size >= offsetof(VhInitRenderStruct, document) + sizeof(host->document)) {
    doc = standin::From<const BaseDocument>(host->document);
  }
}

}  // namespace cinema

const VhInitRenderStruct* Access::Host(const cinema::InitRenderStruct& irs) {
  static const VhInitRenderStruct kDefaults{
      sizeof(VhInitRenderStruct), VH_ABI_VERSION, nullptr, 0.0, 0, 0};
  return irs.host_ != nullptr ? irs.host_ : &kDefaults;
}
