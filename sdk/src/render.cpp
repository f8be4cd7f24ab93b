#include <cstddef>
#include <cstring>

#include "sdk_render.h"

InitRenderStruct::InitRenderStruct() : record_{} {
  record_.size = sizeof(VhInitRenderStruct);
  record_.version = VH_ABI_VERSION;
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
}
