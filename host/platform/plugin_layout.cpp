#include "platform/plugin_layout.h"

// The build sets these from the one place that also names the built files.
#if !defined(VAPORA_PLUGIN_FOLDER_NAME) || !defined(VAPORA_PLUGIN_LIBRARY_NAME) || \
    !defined(VAPORA_PLUGIN_LIBRARY_SUFFIX)
#error "the build must define the plug-in's folder and library names"
#endif

namespace vh::platform {

const char* PluginFolderName() {
  return VAPORA_PLUGIN_FOLDER_NAME;
}

const char* PluginLibraryName() {
  return VAPORA_PLUGIN_LIBRARY_NAME;
}

const char* PluginLibrarySuffix() {
  return VAPORA_PLUGIN_LIBRARY_SUFFIX;
}

}  // namespace vh::platform
