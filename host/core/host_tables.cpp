/*
 * Adapts the host's C++ code to the plain C function pointers a plug-in calls. Small adapters
 * check most pointers they are given, ask the fault switch where an operation has one, convert
 * between VhBool and bool, and turn a failed allocation into a status, NULL, 0 or -1. They are
 * gathered by subject into constant tables, and MakeHostTables hands out the addresses of those
 * tables. The adapters keep no state here: counters, records and registrations belong to the
 * current World, and the tallies of living objects to Live().
 */
#include "core/host_tables.h"

#include <new>

#include "core/cloning.h"
#include "core/description.h"
#include "core/gradient.h"
#include "core/host_string.h"
#include "core/layer_shader.h"
#include "core/live_counts.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/resource.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "core/world.h"

namespace vh {
namespace {

// Dereferences the current world unchecked, so one must be set whenever an entry that gets here
// runs. It is looked up anew on each call, so no entry holds on to a world that has since been
// replaced.
World& W() {
  return *World::current();
}

// Entries ask this before the real operation starts, so a forced failure leaves no half-built
// object to clean up.
bool Fails(FaultOp op) {
  return W().faults.shouldFail(op);
}

template <typename Table>
constexpr Table Header() {
  // Value initialisation leaves each function pointer null, so an operation that a table below
  // does not assign reads as null instead of garbage.
  Table t{};
  t.size = sizeof(Table);
  t.version = VH_ABI_VERSION;
  return t;
}

// ---- memory
void* MemAlloc(size_t bytes, VhBool clear) {
  return Fails(FaultOp::MemoryAlloc) ? nullptr : AllocateBlock(bytes, clear != 0);
}
void MemFree(void* memory) {
  FreeBlock(memory);
}

// ---- strings
VhString* StrCreate(const char* utf8, size_t length) {
  if (Fails(FaultOp::StringCreate)) {
    return nullptr;
  }
  // The length counts bytes and the input needs no terminator. A NULL pointer gives an empty text
  // whatever the length says, since a view over NULL with a nonzero length must not be read.
  return NewString(utf8 != nullptr ? std::string_view(utf8, length) : std::string_view());
}
void StrRetain(VhString* text) {
  RetainString(text);
}
void StrRelease(VhString* text) {
  ReleaseString(text);
}
// Returns the whole length in bytes, without the terminator, even when the copy was cut. A caller
// can therefore pass a NULL buffer first to learn the size and then come back with that size plus
// one.
size_t StrGetUtf8(const VhString* text, char* buffer, size_t capacity) {
  const std::string_view s = text != nullptr ? std::string_view(text->text) : std::string_view();
  if (buffer != nullptr && capacity > 0) {
    // One byte is kept for the terminator, and the check for capacity above 0 keeps the
    // subtraction from wrapping. For "hello" and a capacity of 4, n is 3: the buffer gets "hel"
    // and a zero byte, and the result is still 5. The cut counts bytes, not characters.
    const size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
    s.copy(buffer, n);
    buffer[n] = '\0';
  }
  return s.size();
}

// ---- containers
double CGetFloat(const VhContainer* c, int32_t id, double def) {
  return c != nullptr ? c->getFloat(id, def) : def;
}
VhBool CGetBool(const VhContainer* c, int32_t id, VhBool def) {
  // Without a container the default goes back untouched, so a default of 5 returns 5; with one,
  // the answer is normalised to 0 or 1.
  return c != nullptr ? (c->getBool(id, def != 0) ? 1 : 0) : def;
}
int32_t CGetInt32(const VhContainer* c, int32_t id, int32_t def) {
  return c != nullptr ? c->getInt32(id, def) : def;
}
const VhValue* CGetData(const VhContainer* c, int32_t id) {
  return c != nullptr ? c->find(id) : nullptr;
}
// Shared frame of the container setters. The container is checked before write runs, so the
// lambdas may use it unchecked, and running out of memory becomes a status because an exception
// must not cross the C boundary.
template <typename F>
VhStatus Guarded(VhContainer* c, F&& write) {
  if (c == nullptr) {
    return VH_ERROR_ARGUMENT;
  }
  try {
    write();
    return VH_OK;
  } catch (const std::bad_alloc&) {
    return VH_ERROR_MEMORY;
  }
}
VhStatus CSetFloat(VhContainer* c, int32_t id, double v) {
  return Guarded(c, [&] { c->setFloat(id, v); });
}
VhStatus CSetBool(VhContainer* c, int32_t id, VhBool v) {
  return Guarded(c, [&] { c->setBool(id, v != 0); });
}
VhStatus CSetInt32(VhContainer* c, int32_t id, int32_t v) {
  return Guarded(c, [&] { c->setInt32(id, v); });
}
VhStatus CSetString(VhContainer* c, int32_t id, const VhString* v) {
  // StringText builds a separate std::string, so the container takes no reference on the host text
  // and the caller still has to release its own. The copy is made inside the lambda so that a
  // failed allocation is caught as well.
  return Guarded(c, [&] { c->setString(id, StringText(v)); });
}
// Stores the node's serial, not its address, so the entry never holds a pointer to a freed node;
// DResolveLink turns a serial back into a node. Passing NULL removes the entry instead of storing
// an empty link.
VhStatus CSetLink(VhContainer* c, int32_t id, VhNode* node) {
  return Guarded(c, [&] {
    if (node == nullptr) {
      c->erase(id);
    } else {
      c->setLinkSerial(id, node->serial);
    }
  });
}
VhStatus CSetData(VhContainer* c, int32_t id, const VhValue* value) {
  // Guarded looks only at the container, so the value has to be checked before the lambda
  // dereferences it.
  if (value == nullptr) {
    return VH_ERROR_ARGUMENT;
  }
  return Guarded(c, [&] { c->set(id, *value); });
}

// ---- values
VhValue* ValCreate() {
  if (Fails(FaultOp::ValueCreate)) {
    return nullptr;
  }
  auto* value = new (std::nothrow) VhValue();
  // Counted only once the allocation has succeeded, to match the single decrement in ValDestroy; a
  // NULL result must not change the tally.
  if (value != nullptr) {
    Live().values.fetch_add(1, std::memory_order_relaxed);
  }
  return value;
}
void ValDestroy(VhValue* value) {
  if (value != nullptr) {
    Live().values.fetch_sub(1, std::memory_order_relaxed);
    delete value;
  }
}
void ValSetInt32(VhValue* value, int32_t v) {
  if (value != nullptr) {
    *value = VhValue::Int32(v);
  }
}
void ValSetFloat(VhValue* value, double v) {
  if (value != nullptr) {
    *value = VhValue::Float(v);
  }
}
VhStatus ValSetCustomData(VhValue* value, int32_t type, const void* data) {
  if (value == nullptr || data == nullptr) {
    return VH_ERROR_ARGUMENT;
  }
  // The data pointer carries no type of its own, so this test has to come before the cast below:
  // the memory may be read as a VhGradient only when the caller has declared it as one.
  if (type != VH_CUSTOMDATA_GRADIENT) {
    return VH_ERROR_UNSUPPORTED;
  }
  // The new value is built completely before it is assigned, so if building it runs out of memory
  // the old value is still in place.
  try {
    *value = VhValue::Gradient(*static_cast<const VhGradient*>(data));
    return VH_OK;
  } catch (const std::bad_alloc&) {
    return VH_ERROR_MEMORY;
  }
}
const void* ValGetCustomData(const VhValue* value, int32_t type) {
  // The stored kind must equal the requested type, and that type must be the gradient one;
  // otherwise the gradient pointer would be handed out for a value that holds something else.
  if (value == nullptr || value->kind != type || type != VH_CUSTOMDATA_GRADIENT) {
    return nullptr;
  }
  // The value keeps ownership: the caller may read through this pointer but must not free it.
  return value->gradient.get();
}
int32_t ValGetType(const VhValue* value) {
  return value != nullptr ? value->kind : VH_DTYPE_NONE;
}
// The result points into the value itself, so it must not be used after ValDestroy.
const VhLink* ValGetLink(const VhValue* value) {
  return value != nullptr && value->kind == VH_DTYPE_LINK ? &value->link : nullptr;
}

// ---- nodes
VhNode* NAllocShader(int32_t type) {
  return Fails(FaultOp::NodeAlloc) ? nullptr : CreateShader(W(), type);
}
void NFree(VhNode* node) {
  FreeNode(node);
}
void NRemove(VhNode* node) {
  UnlinkNode(node);
}
VhNode* NClone(const VhNode* node, int32_t /*copyFlags*/) {
  return Fails(FaultOp::Clone) ? nullptr : CloneNode(node);
}
int32_t NGetType(const VhNode* node) {
  return node != nullptr ? node->type : 0;
}
VhNode* NGetOwner(const VhNode* node) {
  return OwnerMaterial(node);
}
// Answers only when both the node and its parent are shaders. A shader whose parent is some other
// kind of node gets NULL, which ends an upward walk at the topmost shader.
VhNode* NGetUp(const VhNode* node) {
  return node != nullptr && IsShaderKind(node->kind) && node->parent != nullptr &&
                 IsShaderKind(node->parent->kind)
             ? node->parent
             : nullptr;
}
VhNode* NGetDocument(const VhNode* node) {
  return DocumentOf(node);
}
// Hands out the node's own container, not a copy: the container setters then change the node
// directly, and nothing here announces the change.
VhContainer* NGetDataInstance(VhNode* node) {
  return node != nullptr ? &node->data : nullptr;
}
VhBool NSetParameter(VhNode* node, const VhDescId* id, const VhValue* value, int32_t /*flags*/) {
  // The depth is checked first because levels[0] is meaningful only from depth 1 on, and a depth
  // above the maximum marks a malformed id.
  if (node == nullptr || id == nullptr || value == nullptr || id->depth < 1 ||
      id->depth > VH_DESCID_MAX_DEPTH) {
    return 0;
  }
  try {
    // The first level alone selects the entry: an id with the levels 1000 and 1001 writes entry
    // 1000.
    node->data.set(id->levels[0].id, *value);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
VhBool NMessage(VhNode* node, int32_t type, void* data) {
  return SendMessage(node, type, data) ? 1 : 0;
}
// Counts the call and answers 1 without looking at the node or the message, so NULL arguments do
// no harm here.
VhBool NBaseMessage(VhNode*, int32_t, void*) {
  W().counters.baseMessageCalls.fetch_add(1, std::memory_order_relaxed);
  return 1;
}
// The counterpart for descriptions answers 0 and leaves the description and the flags as they
// were.
VhBool NBaseGetDDescription(VhNode*, VhDescription*, int32_t*) {
  W().counters.baseDescriptionCalls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// ---- documents
VhNode* DGetActiveRenderSettings(VhNode* document) {
  return ActiveRenderSettings(document);
}
VhNode* DResolveLink(const VhLink* link, VhNode* document, int32_t typeFilter) {
  return link != nullptr ? ResolveSerial(W(), link->serial, document, typeFilter) : nullptr;
}
// Records the event without dispatching it. The count and the flags are two separate relaxed
// atomics, so a reader on another thread may see the new count beside the previous flags.
void DEventAdd(int32_t flags) {
  W().counters.events.fetch_add(1, std::memory_order_relaxed);
  W().counters.lastEventFlags.store(flags, std::memory_order_relaxed);
}

// ---- materials
VhChannel* MGetChannel(VhNode* material, int32_t number) {
  return MaterialChannel(material, number);
}
VhNode* MGetChannelShader(VhChannel* channel) {
  return ChannelShader(channel);
}
void MInsertShader(VhNode* material, VhNode* shader, VhNode* pred) {
  // The entry returns nothing, so a wrong kind of node is ignored silently. The predecessor is
  // passed on unchecked.
  if (material != nullptr && material->kind == NodeKind::Material && shader != nullptr &&
      IsShaderKind(shader->kind)) {
    InsertIntoList(material, shader, pred);
  }
}
void MUpdate(VhNode* material, VhBool, VhBool) {
  UpdateMaterial(material);
}

// ---- shaders
int32_t SInitRender(VhNode* shader, const VhInitRenderStruct* irs) {
  return InitRender(shader, irs);
}
void SFreeRender(VhNode* shader) {
  FreeRender(shader);
}
void SSample(VhNode* shader, VhChannelData* cd, VhVector* colour) {
  Sample(shader, cd, colour);
}

// ---- layer-shader library
VhLayer* LGetFirstLayer(VhNode* layerShader) {
  // Counts the start of a walk, not its steps: going through three layers with LGetNextLayer adds
  // one, and so does a call that finds no layer.
  W().counters.layerReads.fetch_add(1, std::memory_order_relaxed);
  return FirstLayer(layerShader);
}
VhLayer* LGetNextLayer(VhLayer* layer) {
  return NextLayer(layer);
}
int32_t LGetLayerType(const VhLayer* layer) {
  return layer != nullptr ? layer->kind : 0;
}
VhBool LGetLayerParameter(const VhLayer* layer, int32_t id, VhValue* value) {
  if (layer == nullptr || value == nullptr) {
    return 0;
  }
  // A parameter that is not stored gives 0 and leaves the caller's value untouched, so a default
  // put there beforehand survives.
  const VhValue* stored = layer->params.find(id);
  if (stored == nullptr) {
    return 0;
  }
  try {
    *value = *stored;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// ---- libraries
const void* LibLookup(int32_t libraryId, uint32_t minSize) {
  // The caller states how many bytes of the table it relies on. A request for the exact size or
  // less is served; one for even a single byte more gets NULL, since the caller would read
  // function pointers past the end.
  if (libraryId == VH_LIBRARY_LAYERSHADER && W().layerLibraryAvailable &&
      minSize <= sizeof(VhLayerShaderLibrary)) {
    return &LayerShaderLibrary();
  }
  return nullptr;
}

// ---- descriptions
VhBool DescLoad(VhDescription* description, int32_t nodeType) {
  if (description == nullptr || Fails(FaultOp::DescriptionLoad)) {
    return 0;
  }
  return LoadDescription(W(), *description, nodeType) ? 1 : 0;
}
// Points into the description, so the result is usable only as long as the description lives and
// keeps that id.
const VhDescId* DescGetSingle(const VhDescription* description) {
  return description != nullptr && description->single ? &*description->single : nullptr;
}
VhContainer* DescGetParameter(VhDescription* description, const VhDescId* id) {
  return description != nullptr && id != nullptr ? DescriptionParameter(*description, *id)
                                                 : nullptr;
}
VhBool DescIsPartOf(const VhDescId* id, const VhDescId* whole, int32_t* position) {
  return id != nullptr && whole != nullptr && IsPartOf(*id, *whole, position) ? 1 : 0;
}

// ---- gradients
VhGradient* GAlloc() {
  if (Fails(FaultOp::GradientCreate)) {
    return nullptr;
  }
  auto* gradient = new (std::nothrow) VhGradient();
  if (gradient != nullptr) {
    Live().gradients.fetch_add(1, std::memory_order_relaxed);
  }
  return gradient;
}
void GFree(VhGradient* gradient) {
  if (gradient != nullptr) {
    Live().gradients.fetch_sub(1, std::memory_order_relaxed);
    delete gradient;
  }
}
VhBool GSetData(VhGradient* gradient, int32_t id, const VhValue* value) {
  if (gradient == nullptr || value == nullptr) {
    return 0;
  }
  try {
    gradient->settings.set(id, *value);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
// Returns what InsertKnot reports, or -1 for a NULL argument or lack of memory.
int32_t GInsertKnot(VhGradient* gradient, const VhGradientKnot* knot) {
  if (gradient == nullptr || knot == nullptr) {
    return -1;
  }
  try {
    return InsertKnot(*gradient, *knot);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
VhStatus GPrepareRenderData(const VhGradient* gradient, const VhInitRenderStruct* /*irs*/,
                            VhGradientRenderData** out) {
  if (gradient == nullptr || out == nullptr) {
    return VH_ERROR_ARGUMENT;
  }
  if (Fails(FaultOp::RenderDataPrepare)) {
    return VH_ERROR_FAILED;
  }
  // release() passes ownership to the caller, who has to give the data back through
  // GReleaseRenderData. If building throws, neither *out nor the tally has been touched, so *out
  // may be read only after VH_OK.
  try {
    *out = MakeGradientRenderData(*gradient).release();
    Live().renderData.fetch_add(1, std::memory_order_relaxed);
    return VH_OK;
  } catch (const std::bad_alloc&) {
    return VH_ERROR_MEMORY;
  }
}
void GCalcPixel(const VhGradientRenderData* renderData, double position, VhVector* colour) {
  if (colour != nullptr) {
    GradientColourAt(renderData, position, *colour);
  }
}
void GReleaseRenderData(VhGradientRenderData* renderData) {
  if (renderData != nullptr) {
    Live().renderData.fetch_sub(1, std::memory_order_relaxed);
    delete renderData;
  }
}

// ---- resources
VhResource* RLoad(const char* folderUtf8) {
  if (Fails(FaultOp::ResourceLoad)) {
    // A forced failure also leaves a line in the world's error list. The test for NULL is needed
    // because a null pointer must not be appended to a std::string.
    W().resourceErrors.push_back(std::string("resource folder ") +
                                 (folderUtf8 != nullptr ? folderUtf8 : "(none)") +
                                 ": loading failed (fault switch)");
    return nullptr;
  }
  return LoadResource(W(), folderUtf8);
}
void RFree(VhResource* resource) {
  FreeResource(resource);
}
VhString* RLoadString(const VhResource* resource, int32_t id) {
  // A text that ResourceText supplies is returned as it is; otherwise a new one is made from
  // ResourceString, inside the try because building that string can run out of memory.
  if (VhString* own = ResourceText(resource, id)) {
    return own;
  }
  try {
    return NewString(ResourceString(resource, id));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---- registry
VhBool RegDescription(int32_t id, const char* name, const VhResource* resource) {
  if (Fails(FaultOp::RegisterDescription)) {
    return 0;
  }
  return RegisterDescription(W(), id, name, resource) ? 1 : 0;
}
VhBool RegShader(const VhShaderRegistration* registration) {
  if (Fails(FaultOp::RegisterShader)) {
    return 0;
  }
  return RegisterShader(W(), registration) ? 1 : 0;
}

// ---- system
void SysLog(const char* loggerId, int32_t audience, int32_t writeMeta, const VhString* text,
            const char* file, int32_t line) {
  // A log call has no way to report failure, so an exception drops the line and the plug-in
  // carries on. A NULL logger id or file name is recorded as empty.
  try {
    W().records.addLog(LogLine{loggerId != nullptr ? loggerId : "", audience, writeMeta,
                               StringText(text), file != nullptr ? file : "", line});
  } catch (...) {
  }
}
// Shows nothing and waits for nobody: the style and text are recorded and the answer is 1 at once,
// even if the recording failed.
int32_t SysMessageDialog(int32_t style, const VhString* text) {
  try {
    W().records.addMessageBox(MessageBoxRecord{style, StringText(text)});
  } catch (...) {
  }
  return 1;
}
// Only records the path, empty for NULL, and answers 1; no file is opened and its existence is not
// checked.
VhBool SysOpenFile(const char* pathUtf8) {
  try {
    W().records.addOpenedFile(pathUtf8 != nullptr ? pathUtf8 : "");
  } catch (...) {
  }
  return 1;
}

// ---- the tables
const VhMemoryOps kMemory = [] {
  auto t = Header<VhMemoryOps>();
  t.alloc = MemAlloc;
  t.free = MemFree;
  return t;
}();

const VhStringOps kString = [] {
  auto t = Header<VhStringOps>();
  t.create = StrCreate;
  t.retain = StrRetain;
  t.release = StrRelease;
  t.getUtf8 = StrGetUtf8;
  return t;
}();

const VhContainerOps kContainer = [] {
  auto t = Header<VhContainerOps>();
  t.getFloat = CGetFloat;
  t.getBool = CGetBool;
  t.getInt32 = CGetInt32;
  t.getData = CGetData;
  t.setFloat = CSetFloat;
  t.setBool = CSetBool;
  t.setInt32 = CSetInt32;
  t.setString = CSetString;
  t.setLink = CSetLink;
  t.setData = CSetData;
  return t;
}();

const VhValueOps kValue = [] {
  auto t = Header<VhValueOps>();
  t.create = ValCreate;
  t.destroy = ValDestroy;
  t.setInt32 = ValSetInt32;
  t.setFloat = ValSetFloat;
  t.setCustomData = ValSetCustomData;
  t.getCustomData = ValGetCustomData;
  t.getType = ValGetType;
  t.getLink = ValGetLink;
  return t;
}();

const VhNodeOps kNode = [] {
  auto t = Header<VhNodeOps>();
  t.allocShader = NAllocShader;
  t.free = NFree;
  t.remove = NRemove;
  t.clone = NClone;
  t.getType = NGetType;
  t.getOwner = NGetOwner;
  t.getDocument = NGetDocument;
  t.getDataInstance = NGetDataInstance;
  t.setParameter = NSetParameter;
  t.message = NMessage;
  t.baseMessage = NBaseMessage;
  t.baseGetDDescription = NBaseGetDDescription;
  t.getUp = NGetUp;
  return t;
}();

const VhDocumentOps kDocument = [] {
  auto t = Header<VhDocumentOps>();
  t.getActiveRenderSettings = DGetActiveRenderSettings;
  t.resolveLink = DResolveLink;
  t.eventAdd = DEventAdd;
  return t;
}();

const VhMaterialOps kMaterial = [] {
  auto t = Header<VhMaterialOps>();
  t.getChannel = MGetChannel;
  t.getChannelShader = MGetChannelShader;
  t.insertShader = MInsertShader;
  t.update = MUpdate;
  return t;
}();

const VhShaderOps kShader = [] {
  auto t = Header<VhShaderOps>();
  t.initRender = SInitRender;
  t.freeRender = SFreeRender;
  t.sample = SSample;
  return t;
}();

// This table is not a field of VhHostTables; plug-ins get it through LibLookup, which can withhold
// it.
const VhLayerShaderLibrary kLayerLibrary = [] {
  auto t = Header<VhLayerShaderLibrary>();
  t.getFirstLayer = LGetFirstLayer;
  t.getNextLayer = LGetNextLayer;
  t.getLayerType = LGetLayerType;
  t.getLayerParameter = LGetLayerParameter;
  return t;
}();

const VhLibraryOps kLibrary = [] {
  auto t = Header<VhLibraryOps>();
  t.lookup = LibLookup;
  return t;
}();

const VhDescriptionOps kDescription = [] {
  auto t = Header<VhDescriptionOps>();
  t.load = DescLoad;
  t.getSingleDescId = DescGetSingle;
  t.getParameter = DescGetParameter;
  t.isPartOf = DescIsPartOf;
  return t;
}();

const VhGradientOps kGradient = [] {
  auto t = Header<VhGradientOps>();
  t.alloc = GAlloc;
  t.free = GFree;
  t.setData = GSetData;
  t.insertKnot = GInsertKnot;
  t.prepareRenderData = GPrepareRenderData;
  t.calcPixel = GCalcPixel;
  t.releaseRenderData = GReleaseRenderData;
  return t;
}();

const VhResourceOps kResource = [] {
  auto t = Header<VhResourceOps>();
  t.load = RLoad;
  t.free = RFree;
  t.loadString = RLoadString;
  return t;
}();

const VhRegistryOps kRegistry = [] {
  auto t = Header<VhRegistryOps>();
  t.registerDescription = RegDescription;
  t.registerShader = RegShader;
  return t;
}();

const VhSystemOps kSystem = [] {
  auto t = Header<VhSystemOps>();
  t.log = SysLog;
  t.messageDialog = SysMessageDialog;
  t.openFile = SysOpenFile;
  return t;
}();

}  // namespace

const VhLayerShaderLibrary& LayerShaderLibrary() {
  return kLayerLibrary;
}

// The set is returned by value, but its pointers lead to the constants above, so copies share the
// same tables and stay valid after this call. The host version is only passed along and does not
// change which operations are offered.
VhHostTables MakeHostTables(std::int32_t hostVersion) {
  VhHostTables t{};
  t.size = sizeof(VhHostTables);
  t.abiVersion = VH_ABI_VERSION;
  t.hostVersion = hostVersion;
  t.memory = &kMemory;
  t.string = &kString;
  t.container = &kContainer;
  t.value = &kValue;
  t.node = &kNode;
  t.document = &kDocument;
  t.material = &kMaterial;
  t.shader = &kShader;
  t.library = &kLibrary;
  t.description = &kDescription;
  t.gradient = &kGradient;
  t.resource = &kResource;
  t.registry = &kRegistry;
  t.system = &kSystem;
  return t;
}

}  // namespace vh
