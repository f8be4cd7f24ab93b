// NodeData: the plug-in's object behind each node of a registered type.
#pragma once

#include <new>

#include "c4d_baselist.h"
#include "lib_description.h"

namespace cinema {

class NodeData {
 public:
  NodeData() = default;
  NodeData(const NodeData&) = delete;
  NodeData& operator=(const NodeData&) = delete;
  virtual ~NodeData();

  // Runs for a new node, and for a copy before its parameters are copied.
  virtual Bool Init(GeListNode* node, Bool isCloneInit);
  virtual void Free(GeListNode* node);
  // The host's own handler answers; true by default.
  virtual Bool Message(GeListNode* node, Int32 type, void* data);
  // The host's own handler answers; false by default.
  virtual Bool GetDDescription(const GeListNode* node, Description* description,
                               DESCFLAGS_DESC& flags) const;
  // True by default.
  virtual Bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& t_data,
                            DESCFLAGS_ENABLE flags, const BaseContainer* itemdesc) const;
};

// Makes one plug-in object; nullptr when there is no memory.
using DataAllocator = NodeData*();

}  // namespace cinema

namespace maxon::details {

// A T in cleared memory from the host, or nullptr. A constructor that throws
// gives the memory back before the exception goes on.
template <typename T, typename... Args>
T* NewObjClear(Args&&... args) {
  void* storage = ::standin::AllocClear(sizeof(T));
  if (storage == nullptr) {
    return nullptr;
  }
  try {
    return new (storage) T(static_cast<Args&&>(args)...);
  } catch (...) {
    ::standin::FreeMemory(storage);
    throw;
  }
}

}  // namespace maxon::details

// A new object of the class in cleared storage, or nullptr.
#define NewObjClear(T, ...) ::maxon::details::NewObjClear<T>(__VA_ARGS__)
