// The plug-in's entry functions: registration of the shader node type and
// loading of the resources.
#include "c4d.h"
#include "c4d_symbols.h"
#include "host_ids.h"
#include "maxon/logger.h"
#include "vapora_shader.h"

namespace cinema {

namespace {
// The host's empty message: nothing to do.
constexpr Int32 kNoMessage = 0;
}  // namespace

Bool PluginStart() {
  if (RegisterShaderPlugin(vapora::kVaporaShaderType, GeLoadString(IDS_VAPORA), 0,
                           vapora::VaporaShader::Alloc, "XVapora"_s, 0)) {
    return true;
  }
  iferr(maxon::Loggers::Default().Write(maxon::TARGETAUDIENCE::ALL,
                                        "Failed to register the Vapora shader."_s,
                                        MAXON_SOURCE_LOCATION, maxon::WRITEMETA::DEFAULT)) {
    // The log was the one place left to tell.
  }
  return false;
}

Bool PluginMessage(Int32 id, void*) {
  switch (id) {
    case kNoMessage:
      return true;
    case C4DPL_INIT_SYS:
      if (!g_resource.Init()) {
        iferr(maxon::Loggers::Default().Write(maxon::TARGETAUDIENCE::ALL,
                                              "Vapora: failed to load resource file."_s,
                                              MAXON_SOURCE_LOCATION, maxon::WRITEMETA::DEFAULT)) {
          // The log was the one place left to tell.
        }
        return false;
      }
      return true;
    default:
      return false;
  }
}

void PluginEnd() {}

}  // namespace cinema
