// Scene nodes the host owns: every pointer below is the host's node handle.
#pragma once

#include "sdk_data.h"
#include "sdk_tables.h"
#include "sdk_types.h"

class AliasTrans;  // no alias translation crosses the boundary; always nullptr
class BaseDocument;
class BaseMaterial;
class ChannelData;
class InitRenderStruct;

class GeListNode {
 public:
  GeListNode() = delete;
  GeListNode(const GeListNode&) = delete;

  Int32 GetType() const;
  BaseDocument* GetDocument() const;
  // Unlinks the node from its list; the caller then owns it.
  void Remove();
  Bool Message(Int32 type, void* data = nullptr);

  // Inline: the noise child's sample passes through it on every sample.
  VhNode* ToHost() const { return host_detail::As<VhNode>(this); }
  static GeListNode* FromHost(VhNode* node) { return reinterpret_cast<GeListNode*>(node); }
};

class BaseList2D : public GeListNode {
 public:
  // nullptr only for nodes without parameters.
  BaseContainer* GetDataInstance();
  const BaseContainer* GetDataInstance() const;
  Bool SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags);
  // A new node of the same type with a copy of the parameters; nullptr on failure.
  BaseList2D* GetClone(COPYFLAGS flags, AliasTrans* trans) const;
};

class BaseShader : public BaseList2D {
 public:
  // A new shader of a registered type, or nullptr.
  static BaseShader* Alloc(Int32 type);
  // Frees the shader (unlinking it first) and clears the pointer.
  static void Free(BaseShader*& shader);

  // The material that holds the shader, or nullptr.
  BaseMaterial* GetOwner() const;

  INITRENDERRESULT InitRender(const InitRenderStruct& irs);
  void FreeRender();
  // Safe from many threads between InitRender and FreeRender.
  inline Vector Sample(ChannelData* cd);
};

class BaseChannel {
 public:
  BaseChannel() = delete;
  BaseChannel(const BaseChannel&) = delete;
  BaseShader* GetShader() const;
};

class BaseMaterial : public BaseList2D {
 public:
  BaseChannel* GetChannel(Int32 number);
  // Inserts into the material's shader list after pred (nullptr: first).
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);
  void Update(Bool preview, Bool rttm);
};

class RenderData : public BaseList2D {};

class BaseDocument : public BaseList2D {
 public:
  RenderData* GetActiveRenderData();
};

// Asks the host for a global change event.
void EventAdd(EVENT flags = EVENT::NONE);

template <typename T>
inline VhNode* NodeHandle(const T* node) {
  return node == nullptr ? nullptr : node->ToHost();
}
