// How this system names a plug-in inside the host's plug-in folder: the
// folder a user installs and the library in it (vapora/vapora.so on Linux,
// vapora/vapora.xdl64 on Windows, VaporaR2025/VaporaR2025.xlib on macOS).
#pragma once

namespace vh::platform {

const char* PluginFolderName();
const char* PluginLibraryName();
const char* PluginLibrarySuffix();  // with its dot

}  // namespace vh::platform
