// The render-preparation record.
#include <cstddef>
#include <cstring>

#include "access.h"

using standin::Access;

namespace cinema {

InitRenderStruct::InitRenderStruct() : record_{} {
  record_.size = sizeof(VhInitRenderStruct);
  record_.version = VH_ABI_VERSION;
}

InitRenderStruct::InitRenderStruct(const BaseDocument* t_doc) : InitRenderStruct() {
  doc = t_doc;
  record_.document = standin::As<VhNode>(t_doc);
}

InitRenderStruct::InitRenderStruct(const VhInitRenderStruct* host) : InitRenderStruct() {
  if (host == nullptr) {
    return;
  }
  host_ = host;
  // A host with a shorter record leaves the fields it does not know at their defaults.
  const std::size_t known = host->size < sizeof(record_) ? host->size : sizeof(record_);
  if (known >= offsetof(VhInitRenderStruct, document) + sizeof(record_.document)) {
    std::memcpy(&record_, host, known);
  }
  record_.size = sizeof(VhInitRenderStruct);
  doc = standin::From<const BaseDocument>(record_.document);
}

Int32 InitRenderStruct::GetThreadCount() const {
  return record_.threadCount;
}

}  // namespace cinema

const VhInitRenderStruct* Access::Host(const cinema::InitRenderStruct& irs) {
  return irs.host_ != nullptr ? irs.host_ : &irs.record_;
}
