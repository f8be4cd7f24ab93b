// The plug-in's entry functions: registration of the shader node type and
// loading of the resources.
#include "host_ids.h"
#include "sdk.h"
#include "vapora_shader.h"

namespace {
constexpr Int32 kMessageNone = 0;
constexpr Int32 kMessageLoadResources = 1;
}  // namespace

Bool PluginStart() {
  const String name = LoadResourceString(kDisplayNameString);
  if (RegisterShaderPlugin(kVaporaShaderType, name, 0, &VaporaShader::Alloc, "XVapora", 0,
                           kHostVersion)) {
    return true;
  }
  WRITE_DEFAULT_LOG(TARGETAUDIENCE::ALL, WRITEMETA::DEFAULT,
                    String("Failed to register the Vapora shader."));
  return false;
}

Bool PluginMessage(Int32 id, void*) {
  switch (id) {
    case kMessageNone:
      return true;
    case kMessageLoadResources:
      if (!LoadPluginResources()) {
        WRITE_DEFAULT_LOG(TARGETAUDIENCE::ALL, WRITEMETA::DEFAULT,
                          String("Vapora: failed to load resource file."));
        return false;
      }
      return true;
    default:
      return false;
  }
}

void PluginEnd() {}
