/*
 * Implements a small node type whose callbacks write their names into one shared log, so tests can
 * check which ones the host ran and in what order. Register enters the description from
 * MakeResource first and then the type with its callback table, the order the host demands. From
 * then on the host drives the callbacks, and they reach back through the tables of the current
 * world. Switches in the log make Alloc or Init fail on request, and its alive count pairs Alloc
 * with Destroy.
 */
#include "probe_type.h"

#include <cstring>

#include "core/description.h"
#include "core/node.h"

namespace probe {
namespace {

// The callbacks are handed no host, so they find the tables through the current world; one must
// exist whenever they run.
const VhHostTables& T() {
  return vh::World::current()->tables();
}

VhInstance* Alloc() {
  // Logged before the failure switch is read, so a refused allocation still shows as "alloc". It
  // does not raise alive, because no Destroy will follow it.
  Calls().calls.push_back("alloc");
  if (Calls().allocFails) {
    return nullptr;
  }
  ++Calls().alive;
  // The host sees only an opaque handle. Destroy has to cast back to this same type before
  // deleting.
  return reinterpret_cast<VhInstance*>(new Instance());
}

void Destroy(VhInstance* instance) {
  Calls().calls.push_back("destroy");
  --Calls().alive;
  delete reinterpret_cast<Instance*>(instance);
}

VhBool Init(VhInstance* instance, VhNode* node, VhBool) {
  Calls().calls.push_back("init");
  reinterpret_cast<Instance*>(instance)->node = node;
  T().container->setFloat(T().node->getDataInstance(node), 1, 0.5);
  // The node and the value are set even when failure is reported, so a failing Init leaves a
  // filled instance for Free and Destroy.
  return Calls().initFails ? 0 : 1;
}

void Free(VhInstance*, VhNode*) {
  Calls().calls.push_back("free");
}

VhBool Message(VhInstance*, VhNode* node, int32_t type, void* data) {
  Calls().calls.push_back("message " + std::to_string(type));
  // Passing the message on is what makes the host's base handler count it.
  return T().node->baseMessage(node, type, data);
}

VhBool GetDDescription(VhInstance*, VhNode* node, VhDescription* description, int32_t* flags) {
  Calls().calls.push_back("getDDescription");
  if (!T().description->load(description, T().node->getType(node))) {
    return 0;
  }
  const VhDescId id = vh::SingleLevelId(kRelabelled, VH_DTYPE_FLOAT);
  const VhDescId* single = T().description->getSingleDescId(description);
  // No single id means that the whole description is wanted. Otherwise the label is set only if
  // this parameter belongs to the one asked for.
  if (single == nullptr || T().description->isPartOf(&id, single, nullptr)) {
    if (VhContainer* c = T().description->getParameter(description, &id)) {
      VhString* text = T().string->create("Relabelled", 10);
      T().container->setString(c, 2, text);
      // create returned a reference of our own, which has to be given back once the container has
      // the text.
      T().string->release(text);
    }
  }
  *flags |= VH_DESCFLAGS_DESC_LOADED;
  // The flag is set first because the base handler answers false: the flag, not the result, tells
  // the host that a description was loaded.
  return T().node->baseGetDDescription(node, description, flags);
}

// Leaves no entry in the log, so describing a node does not record one for each parameter.
VhBool GetDEnabling(VhInstance*, VhNode* node, const VhDescId* id, const VhValue*, int32_t,
                    const VhContainer*) {
  if (id->levels[0].id == kDependent) {
    return T().container->getBool(T().node->getDataInstance(node), kSwitch, 0);
  }
  return 1;
}

int32_t InitRender(VhInstance*, VhNode*, const VhInitRenderStruct*) {
  Calls().calls.push_back("initRender");
  return 0;
}

void FreeRender(VhInstance*, VhNode*) {
  Calls().calls.push_back("freeRender");
}

void Output(VhInstance*, const VhNode*, VhChannelData* cd, VhVector* colour) {
  *colour = VhVector{cd->p.x, cd->p.y, 0.25};
}

int32_t RenderInfo(VhInstance*, VhNode*) {
  return 48;
}

vh::res::DescParam Param(vh::res::ParamKind kind, std::int32_t id, const char* symbol,
                         const char* label) {
  vh::res::DescParam p;
  p.kind = kind;
  p.id = id;
  p.symbol = symbol;
  p.label = label;
  return p;
}

}  // namespace

// One log for the whole process, because the callbacks are plain functions with no context to
// carry it. It outlives a test, so each test has to reset it.
Log& Calls() {
  static Log log;
  return log;
}

VhNodeCallbacks Callbacks() {
  VhNodeCallbacks cb{};
  // The host reads the table only as far as this size; tests shorten it to hide later entries.
  cb.size = sizeof(cb);
  cb.version = VH_ABI_VERSION;
  cb.alloc = Alloc;
  cb.destroy = Destroy;
  cb.init = Init;
  cb.free = Free;
  cb.message = Message;
  cb.getDDescription = GetDDescription;
  cb.getDEnabling = GetDEnabling;
  cb.initRender = InitRender;
  cb.freeRender = FreeRender;
  cb.output = Output;
  cb.getRenderInfo = RenderInfo;
  return cb;
}

VhResource MakeResource() {
  vh::res::Description d;
  d.name = "XProbe";
  d.label = "Probe";
  using vh::res::ParamKind;
  auto scale = Param(ParamKind::Float, kRelabelled, "PROBE_VALUE", "Value");
  scale.attributes = {{"MIN", "0"}, {"MAX", "2.5"}, {"UNIT", "PERCENT"}};
  d.params.push_back(scale);
  d.params.push_back(Param(ParamKind::Bool, kSwitch, "PROBE_SWITCH", "Switch"));
  auto mode = Param(ParamKind::Int32, kDependent, "PROBE_MODE", "Mode");
  mode.cycle = {{0, "PROBE_MODE_A", "A"}, {1, "PROBE_MODE_B", "B"}};
  d.params.push_back(mode);
  d.params.push_back(Param(ParamKind::Button, kButton, "PROBE_BUTTON", "Press"));
  VhResource resource;
  resource.folder.descriptions.emplace(d.name, d);
  // Stored under the description's own name, which registerDescription has to be given again to
  // find it.
  resource.folder.strings[20000] = "Probe";
  return resource;
}

bool Register(vh::Host& host, const VhNodeCallbacks& callbacks, const VhResource& resource) {
  const VhHostTables& t = host.tables();
  // Has to come before registerShader, which refuses a type whose description is not yet
  // registered.
  if (!t.registry->registerDescription(kType, "XProbe", &resource)) {
    return false;
  }
  VhString* name = t.string->create("Probe", 5);
  VhShaderRegistration reg{};
  reg.size = sizeof(reg);
  reg.pluginType = 1;
  reg.id = kType;
  reg.name = name;
  reg.callbacks = &callbacks;
  reg.description = "XProbe";
  reg.apiVersion = vh::kDefaultHostVersion;
  const bool ok = t.registry->registerShader(&reg) != 0;
  // Reached whether or not the registration succeeded, so the name is released either way.
  t.string->release(name);
  return ok;
}

// The cast is unchecked: pass only nodes of the probe's type, whose instance came from Alloc.
Instance* InstanceOf(VhNode* node) {
  return reinterpret_cast<Instance*>(static_cast<vh::PluginShaderNode*>(node)->instance);
}

}  // namespace probe
