// The host's layer shader, read through its library.
#pragma once

#include "c4d_basechannel.h"
#include "c4d_gedata.h"

#define LAYER_SHADER_LIB VH_LIBRARY_LAYERSHADER
// A shader layer's parameter: a DA_VOID pointer to the BaseLink of its shader.
#define LAYER_S_PARAM_SHADER_LINK 2002

namespace cinema {

// The layer kinds the stand-in host knows.
enum LayerType { TypeUnknown = 0, TypeShader = 2 };

class LayerShaderLayer {
 public:
  LayerShaderLayer() = delete;
  LayerShaderLayer(const LayerShaderLayer&) = delete;
  LayerShaderLayer& operator=(const LayerShaderLayer&) = delete;

  LayerShaderLayer* GetNext();
  LayerType GetType();
  // Copies a layer parameter into d; false when it cannot be read.
  Bool GetParameter(Int32 id, GeData& d) const;
};

class LayerShader : public BaseShader {
 public:
  // nullptr when the layer shader has no layer or the host lacks the library.
  LayerShaderLayer* GetFirstLayer();
};

}  // namespace cinema
