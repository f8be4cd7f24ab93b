// The plug-in's resources and their strings.
#include <new>

#include "access.h"

using standin::Access;
using standin::Tables;

namespace cinema {

GeResource g_resource;

namespace {
const String kNoText;  // a literal: no host text behind it
}  // namespace

Bool GeResource::Init() {
  if (!standin::HaveTables()) {
    return false;
  }
  // The folder is loaded once: after a failed load requested_ stays set, and further calls answer
  // false without trying again until Free clears it.
  if (!requested_) {
    requested_ = true;
    const Filename folder = GeGetPluginPath() + Filename("res");
    resource_ = Tables().resource->load(Access::Path(folder).c_str());
  }
  return resource_ != nullptr;
}

// The reference points into the cache or to kNoText, and a cached one holds only until Free. A
// text that fails to load is not cached, so the next call asks the host again.
const String& GeResource::LoadString(Int32 id) {
  auto text = [this](int i) -> String& {
    return *std::launder(reinterpret_cast<String*>(cachedTexts_[i]));
  };
  for (int i = 0; i < cached_; ++i) {
    if (cachedIds_[i] == id) {
      return text(i);
    }
  }
  if (!standin::HaveTables() || cached_ == kCachedStrings) {
    return kNoText;
  }
  VhString* loaded = Tables().resource->loadString(resource_, id);
  if (loaded == nullptr) {
    return kNoText;
  }
  cachedIds_[cached_] = id;
  // The cache is raw storage, so the text is built in place and cached_ goes up only afterwards;
  // Free destroys exactly the first cached_ entries.
  new (cachedTexts_[cached_]) String(Access::Adopt(loaded));
  return text(cached_++);
}

void GeResource::Free() {
  for (int i = 0; i < cached_; ++i) {
    std::launder(reinterpret_cast<String*>(cachedTexts_[i]))->~String();
  }
  cached_ = 0;
  if (resource_ != nullptr) {
    Tables().resource->free(resource_);
    resource_ = nullptr;
  }
  requested_ = false;
}

const String& GeLoadString(Int32 id) {
  return Access::LoadString(g_resource, id);
}

}  // namespace cinema
