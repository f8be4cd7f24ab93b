// The callbacks table the host calls for every node of a registered shader
// type. Each trampoline turns the host's handles into the SDK's classes and
// keeps every C++ exception on this side of the boundary.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "access.h"

using standin::Access;
using standin::From;
using standin::Tables;

namespace {

using namespace cinema;

// The host interface version the shaders of this SDK are registered for.
constexpr Int32 kApiVersion = VH_HOST_VERSION_MIN;

// One allocator per registered type; the host's alloc callback takes no
// argument, so each slot has its own trampoline.
constexpr std::size_t kSlots = 4;
// A null entry is a free slot. RegisterShaderPlugin fills the entries from the front and clears
// only one it has just filled, so the used slots stay together at the start.
std::array<DataAllocator*, kSlots> g_allocators{};

// The cast adjusts nothing, so the handle must be the very NodeData pointer that AllocTrampoline
// gave out, not the address of the derived object.
NodeData* Obj(VhInstance* instance) {
  return reinterpret_cast<NodeData*>(instance);
}
// The downcast is unchecked: the allocator given to RegisterShaderPlugin must make a class derived
// from ShaderData, or the render trampolines call into the wrong type.
ShaderData* Shader(VhInstance* instance) {
  return static_cast<ShaderData*>(Obj(instance));
}
GeListNode* Node(VhNode* node) {
  return From<GeListNode>(node);
}
BaseShader* ShaderNode(const VhNode* node) {
  return From<BaseShader>(node);
}

template <std::size_t Slot>
VhInstance* AllocTrampoline() noexcept {
  try {
    DataAllocator* allocator = g_allocators[Slot];
    return allocator != nullptr ? reinterpret_cast<VhInstance*>(allocator()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void DestroyTrampoline(VhInstance* instance) noexcept {
  if (instance == nullptr) {
    return;
  }
  try {
    NodeData* data = Obj(instance);
    // The most derived object may start at another address than its NodeData part, and that start
    // is the address to free. The cast reads the object's run-time type, so it has to come before
    // the destructor call.
    void* storage = dynamic_cast<void*>(data);
    data->~NodeData();
    standin::FreeMemory(storage);
  } catch (...) {
  }
}

VhBool InitTrampoline(VhInstance* instance, VhNode* node, VhBool isCloneInit) noexcept {
  try {
    return Obj(instance)->Init(Node(node), isCloneInit != 0) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Runs only the class's own Free. The object stays alive until DestroyTrampoline ends it and gives
// back its memory.
void FreeTrampoline(VhInstance* instance, VhNode* node) noexcept {
  try {
    Obj(instance)->Free(Node(node));
  } catch (...) {
  }
}

VhBool MessageTrampoline(VhInstance* instance, VhNode* node, int32_t type, void* data) noexcept {
  try {
    return Obj(instance)->Message(Node(node), type, data) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VhBool GetDDescriptionTrampoline(VhInstance* instance, VhNode* node, VhDescription* description,
                                 int32_t* flags) noexcept {
  try {
    DESCFLAGS_DESC f =
        flags != nullptr ? static_cast<DESCFLAGS_DESC>(*flags) : DESCFLAGS_DESC::NONE;
    Description wrapped = Access::Wrap(description);
    const Bool result = Obj(instance)->GetDDescription(Node(node), &wrapped, f);
    // What GetDDescription left in f goes back to the host even when the result is false. After an
    // exception the host's flags keep their old value.
    if (flags != nullptr) {
      *flags = static_cast<int32_t>(f);
    }
    return result ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VhBool GetDEnablingTrampoline(VhInstance* instance, VhNode* node, const VhDescId* id,
                              const VhValue* value, int32_t flags,
                              const VhContainer* itemDesc) noexcept {
  try {
    const DescID descId = id != nullptr ? Access::Id(*id) : DescID();
    const GeData data = Access::View(const_cast<VhValue*>(value));
    return Obj(instance)->GetDEnabling(Node(node), descId, data,
                                       static_cast<DESCFLAGS_ENABLE>(flags),
                                       From<const BaseContainer>(itemDesc))
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

int32_t InitRenderTrampoline(VhInstance* instance, VhNode* node,
                             const VhInitRenderStruct* irs) noexcept {
  try {
    // The record is a local that ends with this call, so a shader must copy what it needs and not
    // keep its address.
    const InitRenderStruct record = Access::Record(irs);
    return static_cast<int32_t>(Shader(instance)->InitRender(ShaderNode(node), record));
  } catch (...) {
    return 0;
  }
}

void FreeRenderTrampoline(VhInstance* instance, VhNode* node) noexcept {
  try {
    Shader(instance)->FreeRender(ShaderNode(node));
  } catch (...) {
  }
}

// With nowhere to put the colour, the shader is not evaluated at all. An Output that throws gives
// black, so the colour is set either way.
void OutputTrampoline(VhInstance* instance, const VhNode* node, VhChannelData* cd,
                      VhVector* colour) noexcept {
  if (colour == nullptr) {
    return;
  }
  try {
    const Vector c = Shader(instance)->Output(ShaderNode(node), reinterpret_cast<ChannelData*>(cd));
    *colour = VhVector{c.x, c.y, c.z};
  } catch (...) {
    *colour = VhVector{0.0, 0.0, 0.0};
  }
}

int32_t GetRenderInfoTrampoline(VhInstance* instance, VhNode* node) noexcept {
  try {
    return static_cast<int32_t>(Shader(instance)->GetRenderInfo(ShaderNode(node)));
  } catch (...) {
    return 0;
  }
}

template <std::size_t Slot>
constexpr VhNodeCallbacks MakeCallbacks() {
  // The entries are matched by position, so their order has to follow the declaration of
  // VhNodeCallbacks. Only the alloc entry differs from slot to slot; the others find their object
  // through the instance handle.
  return VhNodeCallbacks{sizeof(VhNodeCallbacks), VH_ABI_VERSION,
                         &AllocTrampoline<Slot>,  &DestroyTrampoline,
                         &InitTrampoline,         &FreeTrampoline,
                         &MessageTrampoline,      &GetDDescriptionTrampoline,
                         &GetDEnablingTrampoline, &InitRenderTrampoline,
                         &FreeRenderTrampoline,   &OutputTrampoline,
                         &GetRenderInfoTrampoline};
}

// With kSlots at 4 the pack is 0, 1, 2, 3, so the table at index 2 allocates through
// g_allocators[2].
template <std::size_t... Slots>
constexpr std::array<VhNodeCallbacks, kSlots> MakeAllCallbacks(std::index_sequence<Slots...>) {
  return {MakeCallbacks<Slots>()...};
}

constexpr std::array<VhNodeCallbacks, kSlots> kCallbacks =
    MakeAllCallbacks(std::make_index_sequence<kSlots>());

}  // namespace

namespace cinema {

Bool RegisterShaderPlugin(Int32 id, const maxon::String& str, Int32 info, DataAllocator* g,
                          const maxon::String& description, Int32 disklevel) {
  if (!standin::HaveTables() || g == nullptr) {
    return false;
  }
  // Takes the first slot that is free or already holds g, so two types with one allocator share a
  // slot. With A and B registered, B again gets slot 1 and a new C gets slot 2; a fifth distinct
  // allocator finds none and slot stays at 4.
  std::size_t slot = kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_allocators[i] == nullptr || g_allocators[i] == g) {
      slot = i;
      break;
    }
  }
  if (slot == kSlots) {
    return false;
  }

  const VhRegistryOps& registry = *Tables().registry;
  const std::string descriptionName = Access::Utf8(description);
  if (registry.registerDescription(id, descriptionName.c_str(), Access::Handle(g_resource)) == 0) {
    return false;
  }

  const bool slotWasFree = g_allocators[slot] == nullptr;
  // Set before registerShader, so that a node allocated during that call would already find its
  // allocator.
  g_allocators[slot] = g;
  const Access::HostText name(str);
  // The record, name and descriptionName end with this function, while the callbacks table has
  // static storage and keeps its address.
  const VhShaderRegistration record{sizeof(VhShaderRegistration),
                                    static_cast<int32_t>(PLUGINTYPE::SHADER),
                                    id,
                                    name.get(),
                                    info,
                                    &kCallbacks[slot],
                                    descriptionName.c_str(),
                                    disklevel,
                                    kApiVersion};
  if (registry.registerShader(&record) == 0) {
    // A slot that was in use before still serves an earlier type, so only a newly taken one is
    // emptied.
    if (slotWasFree) {
      g_allocators[slot] = nullptr;
    }
    return false;
  }
  return true;
}

}  // namespace cinema
