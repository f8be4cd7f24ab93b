// The host's layer shader, reached through its library at run time.
#pragma once

#include "sdk_data.h"
#include "sdk_nodes.h"

enum class LayerType : Int32 { SHADER = 2 };

class LayerShaderLayer {
 public:
  LayerShaderLayer() = delete;
  LayerShaderLayer(const LayerShaderLayer&) = delete;

  LayerShaderLayer* GetNext() const;
  Int32 GetType() const;
  // Copies a layer parameter into value; false when it cannot be read.
  Bool GetParameter(Int32 id, GeData& value) const;
};

class LayerShader : public BaseShader {
 public:
  // Whether the host has the layer library; without it no layer can be read.
  static Bool LibraryAvailable();
  // nullptr when the layer shader has no layer or the host has no layer library.
  LayerShaderLayer* GetFirstLayer();
};
