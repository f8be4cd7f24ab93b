// The callbacks table the host calls for every node of a registered shader
// type. Each trampoline turns the host's handles into the plug-in's types and
// keeps every C++ exception on this side of the boundary.
#include <array>
#include <cstddef>
#include <utility>

#include "sdk_memory.h"
#include "sdk_plugin.h"
#include "sdk_startup.h"
#include "sdk_tables.h"

using host_detail::Tables;

namespace {

// One allocator per registered type; the host's alloc callback takes no
// argument, so each slot has its own trampoline.
constexpr std::size_t kSlots = 4;
std::array<DataAllocator*, kSlots> g_allocators{};

NodeData* Obj(VhInstance* instance) {
  return reinterpret_cast<NodeData*>(instance);
}
ShaderData* Shader(VhInstance* instance) {
  return static_cast<ShaderData*>(Obj(instance));
}
GeListNode* Node(VhNode* node) {
  return GeListNode::FromHost(node);
}
BaseShader* ShaderNode(const VhNode* node) {
  return reinterpret_cast<BaseShader*>(const_cast<VhNode*>(node));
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
    void* storage = dynamic_cast<void*>(data);
    data->~NodeData();
    DeleteMemRaw(storage);
  } catch (...) {
  }
}

VhBool InitTrampoline(VhInstance* instance, VhNode* node) noexcept {
  try {
    return Obj(instance)->Init(Node(node)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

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
    const Bool result =
        Obj(instance)->GetDDescription(Node(node), reinterpret_cast<Description*>(description), f);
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
    const DescID descId = id != nullptr ? DescID(*id) : DescID();
    return Obj(instance)->GetDEnabling(Node(node), descId, reinterpret_cast<const DataRef*>(value),
                                       static_cast<DESCFLAGS_ENABLE>(flags),
                                       reinterpret_cast<const BaseContainer*>(itemDesc))
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

int32_t InitRenderTrampoline(VhInstance* instance, VhNode* node,
                             const VhInitRenderStruct* irs) noexcept {
  try {
    const InitRenderStruct record(irs);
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

void OutputTrampoline(VhInstance* instance, const VhNode* node, VhChannelData* cd,
                      VhVector* colour) noexcept {
  if (colour == nullptr) {
    return;
  }
  try {
    *colour = Shader(instance)->Output(ShaderNode(node), ChannelData::FromHost(cd)).ToHost();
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
  return VhNodeCallbacks{sizeof(VhNodeCallbacks), VH_ABI_VERSION,
                         &AllocTrampoline<Slot>,  &DestroyTrampoline,
                         &InitTrampoline,         &FreeTrampoline,
                         &MessageTrampoline,      &GetDDescriptionTrampoline,
                         &GetDEnablingTrampoline, &InitRenderTrampoline,
                         &FreeRenderTrampoline,   &OutputTrampoline,
                         &GetRenderInfoTrampoline};
}

template <std::size_t... Slots>
constexpr std::array<VhNodeCallbacks, kSlots> MakeAllCallbacks(std::index_sequence<Slots...>) {
  return {MakeCallbacks<Slots>()...};
}

constexpr std::array<VhNodeCallbacks, kSlots> kCallbacks =
    MakeAllCallbacks(std::make_index_sequence<kSlots>());

}  // namespace

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* allocator,
                          const char* description, Int32 diskLevel, Int32 version) {
  if (!host_detail::HaveTables() || allocator == nullptr || description == nullptr) {
    return false;
  }
  std::size_t slot = kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_allocators[i] == nullptr || g_allocators[i] == allocator) {
      slot = i;
      break;
    }
  }
  if (slot == kSlots) {
    return false;
  }

  const VhRegistryOps& registry = *Tables().registry;
  if (registry.registerDescription(id, description, GetPluginResource()) == 0) {
    return false;
  }

  const bool slotWasFree = g_allocators[slot] == nullptr;
  g_allocators[slot] = allocator;
  const VhShaderRegistration record{sizeof(VhShaderRegistration),
                                    static_cast<int32_t>(PLUGINTYPE::SHADER),
                                    id,
                                    name.Get(),
                                    info,
                                    &kCallbacks[slot],
                                    description,
                                    diskLevel,
                                    version};
  if (registry.registerShader(&record) == 0) {
    if (slotWasFree) {
      g_allocators[slot] = nullptr;
    }
    return false;
  }
  return true;
}
