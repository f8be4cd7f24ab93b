// Shaders and the material channels that hold them.
#pragma once

#include "c4d_baselist.h"
#include "c4d_shader.h"

// The standard material's alpha channel, as GetChannel and GET_TEX_CHANNEL
// number it.
#define CHANNEL_ALPHA 7

namespace cinema {

class BaseShader : public BaseList2D {
 public:
  // A new shader of a registered type, or nullptr.
  static BaseShader* Alloc(Int32 type);
  // Frees the shader (unlinking it first) and clears the pointer.
  static void Free(BaseShader*& ps);

  // The shader whose list holds this one, or nullptr at the top of a
  // material's list.
  BaseShader* GetUp();

  INITRENDERRESULT InitRender(const InitRenderStruct& is);
  void FreeRender();
  // Safe from many threads between InitRender and FreeRender. Inline: it
  // runs on every sample.
  Vector Sample(ChannelData* cd) {
    VhVector colour{0.0, 0.0, 0.0};
    ::standin::Tables().shader->sample(::standin::As<VhNode>(this),
                                       reinterpret_cast<VhChannelData*>(cd), &colour);
    return Vector(colour.x, colour.y, colour.z);
  }
};

class BaseChannel {
 public:
  BaseChannel() = delete;
  BaseChannel(const BaseChannel&) = delete;
  BaseChannel& operator=(const BaseChannel&) = delete;

  BaseShader* GetShader();
};

}  // namespace cinema
