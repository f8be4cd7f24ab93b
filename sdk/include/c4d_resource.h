// The plug-in's resources: the folder res beside the plug-in file.
#pragma once

#include "c4d_file.h"
#include "c4d_string.h"

namespace cinema {

class GeResource {
 public:
  GeResource() = default;
  GeResource(const GeResource&) = delete;
  GeResource& operator=(const GeResource&) = delete;

  // Loads res in the plug-in's folder on the first request; later requests
  // answer the first one's outcome.
  Bool Init();

 private:
  friend struct ::standin::Access;
  // The stand-in's own, reached through Access (the plug-in calls
  // GeLoadString). A string of the string tables; the empty text without
  // resources. Valid until the resources are freed.
  const String& LoadString(Int32 id);
  void Free();

  static constexpr int kCachedStrings = 16;
  VhResource* resource_ = nullptr;
  Bool requested_ = false;
  int cached_ = 0;
  Int32 cachedIds_[kCachedStrings] = {};
  // Strings constructed in place, so that no destructor runs after the host is gone.
  alignas(String) unsigned char cachedTexts_[kCachedStrings][sizeof(String)] = {};
};

extern GeResource g_resource;

// A string of the plug-in's string tables.
const String& GeLoadString(Int32 id);

}  // namespace cinema
