// ShaderData: the plug-in's object behind each shader node, and the
// registration of a shader type.
#pragma once

#include "c4d_basechannel.h"
#include "c4d_nodedata.h"

namespace cinema {

class ShaderData : public NodeData {
 public:
  virtual INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs);
  virtual void FreeRender(BaseShader* sh);
  // Safe from many threads between InitRender and FreeRender.
  virtual Vector Output(BaseShader* sh, ChannelData* cd);
  virtual SHADERINFO GetRenderInfo(BaseShader* sh);
};

// Registers the description resource for id, then the shader type with the
// host interface version this SDK speaks. Fails, registering nothing, when
// the description cannot be registered.
Bool RegisterShaderPlugin(Int32 id, const maxon::String& str, Int32 info, DataAllocator* g,
                          const maxon::String& description, Int32 disklevel);

}  // namespace cinema
