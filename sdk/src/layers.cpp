#include "sdk_layers.h"
#include "sdk_tables.h"

using host_detail::As;
using host_detail::Tables;

namespace {

const VhLayerShaderLibrary* Library() {
  return static_cast<const VhLayerShaderLibrary*>(
      Tables().library->lookup(VH_LIBRARY_LAYERSHADER, sizeof(VhLayerShaderLibrary)));
}

LayerShaderLayer* Wrap(VhLayer* layer) {
  return reinterpret_cast<LayerShaderLayer*>(layer);
}

}  // namespace

Bool LayerShader::LibraryAvailable() {
  return Library() != nullptr;
}

LayerShaderLayer* LayerShader::GetFirstLayer() {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr ? Wrap(lib->getFirstLayer(ToHost())) : nullptr;
}

LayerShaderLayer* LayerShaderLayer::GetNext() const {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr ? Wrap(lib->getNextLayer(As<VhLayer>(this))) : nullptr;
}

Int32 LayerShaderLayer::GetType() const {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr ? lib->getLayerType(As<const VhLayer>(this)) : 0;
}

Bool LayerShaderLayer::GetParameter(Int32 id, GeData& value) const {
  const VhLayerShaderLibrary* lib = Library();
  return lib != nullptr && value.ToHost() != nullptr &&
         lib->getLayerParameter(As<const VhLayer>(this), id, value.ToHost()) != 0;
}
