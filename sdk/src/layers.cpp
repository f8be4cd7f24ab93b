// The layer shader, read through the host's layer-shader library.
#include "access.h"
#include "lib_layershader.h"

using standin::Access;
using standin::As;
using standin::From;
using standin::Tables;

namespace cinema {

namespace {

// Looked up anew on each call, with the size of the table this code was compiled with. The answer
// may be nullptr, which each caller tests.
const VhLayerShaderLibrary* Library() {
  return static_cast<const VhLayerShaderLibrary*>(
      Tables().library->lookup(LAYER_SHADER_LIB, sizeof(VhLayerShaderLibrary)));
}

}  // namespace

// Without the library a shader looks as if it had no layers, so a walk with GetNext until nullptr
// simply ends.
LayerShaderLayer* LayerShader::GetFirstLayer() {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr ? From<LayerShaderLayer>(lib->getFirstLayer(As<VhNode>(this))) : nullptr;
}

LayerShaderLayer* LayerShaderLayer::GetNext() {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr ? From<LayerShaderLayer>(lib->getNextLayer(As<VhLayer>(this))) : nullptr;
}

LayerType LayerShaderLayer::GetType() {
  const VhLayerShaderLibrary* lib = Library();
  return static_cast<LayerType>(lib != nullptr ? lib->getLayerType(As<const VhLayer>(this)) : 0);
}

// The host writes into the value d already holds, so a GeData whose value could not be created
// fails here.
Bool LayerShaderLayer::GetParameter(Int32 id, GeData& d) const {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr && Access::Value(d) != nullptr &&
         lib->getLayerParameter(As<const VhLayer>(this), id, Access::Value(d)) != 0;
}

}  // namespace cinema
