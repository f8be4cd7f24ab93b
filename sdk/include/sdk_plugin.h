// Base classes of plug-in nodes and the registration of shader node types.
#pragma once

#include "sdk_data.h"
#include "sdk_description.h"
#include "sdk_nodes.h"
#include "sdk_render.h"
#include "sdk_string.h"

class NodeData {
 public:
  NodeData() = default;
  NodeData(const NodeData&) = delete;
  NodeData& operator=(const NodeData&) = delete;

  virtual ~NodeData();
  virtual Bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  // The host's own handler answers; true by default.
  virtual Bool Message(GeListNode* node, Int32 type, void* data);
  // The host's own handler answers; false by default.
  virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const DataRef* value,
                            DESCFLAGS_ENABLE flags, const BaseContainer* itemDesc);
};

class ShaderData : public NodeData {
 public:
  virtual INITRENDERRESULT InitRender(BaseShader* shader, const InitRenderStruct& irs);
  virtual void FreeRender(BaseShader* shader);
  // Safe from many threads between InitRender and FreeRender.
  virtual Vector Output(BaseShader* shader, ChannelData* cd);
  virtual SHADERINFO GetRenderInfo(BaseShader* shader);
};

// Makes one plug-in object; nullptr when there is no memory.
using DataAllocator = NodeData*();

// Registers the description resource for id and then the node type. Fails,
// registering nothing, when the description cannot be registered.
Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const char* description, Int32 diskLevel, Int32 version);
