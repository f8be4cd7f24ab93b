// c4d_main and the state the host's start-up calls leave behind: the host's
// tables, the start-up count, the plug-in's path and its resources.
#include <cstdint>
#include <string>

#include "sdk_startup.h"
#include "sdk_tables.h"

#define HOST_EXPORT __attribute__((visibility("default")))

namespace host_detail {
const VhHostTables* g_tables = nullptr;
}  // namespace host_detail

namespace {

constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFailed = -1;
constexpr int32_t kResultRefused = -3;
constexpr int32_t kQueryAnswer = 5;

int32_t g_startCount = 0;
std::string g_pluginPath;
bool g_resourceRequested = false;
VhResource* g_resource = nullptr;

template <typename Table>
bool Fits(const Table* table) {
  return table != nullptr && table->size >= sizeof(Table);
}

// Every wrapper calls the tables without checks, so a host that does not
// offer all of them at their full size is refused at the door.
bool TablesUsable(const VhHostTables* t) {
  return t != nullptr && t->size >= sizeof(VhHostTables) && t->abiVersion == VH_ABI_VERSION &&
         Fits(t->memory) && Fits(t->string) && Fits(t->container) && Fits(t->value) &&
         Fits(t->node) && Fits(t->document) && Fits(t->material) && Fits(t->shader) &&
         Fits(t->library) && Fits(t->description) && Fits(t->gradient) && Fits(t->resource) &&
         Fits(t->registry) && Fits(t->system);
}

int32_t StartUp(const VhHostTables* tables, const char* path) {
  if (g_startCount == 0) {
    // A refused first call leaves the count at 0, so the next call checks again
    // instead of running on tables that were never taken.
    if (!TablesUsable(tables) || tables->hostVersion < VH_HOST_VERSION_MIN || path == nullptr ||
        path[0] == '\0') {
      return kResultRefused;
    }
    host_detail::g_tables = tables;
    g_pluginPath = path;
  }
  ++g_startCount;
  return kResultOk;
}

void ReleaseResources() {
  if (g_resource != nullptr) {
    host_detail::Tables().resource->free(g_resource);
    g_resource = nullptr;
  }
  g_resourceRequested = false;
}

int32_t ShutDown() {
  if (g_startCount == 0) {
    return kResultOk;
  }
  if (--g_startCount == 0) {
    PluginEnd();
    ReleaseResources();
    g_pluginPath.clear();
    g_pluginPath.shrink_to_fit();
  }
  return kResultOk;
}

}  // namespace

Filename GetPluginFolder() {
  return g_pluginPath.empty() ? Filename() : Filename(g_pluginPath).GetDirectory();
}

Bool LoadPluginResources() {
  if (!host_detail::HaveTables()) {
    return false;
  }
  if (!g_resourceRequested) {
    g_resourceRequested = true;
    const Filename folder = GetPluginFolder() + Filename("res");
    g_resource = host_detail::Tables().resource->load(folder.GetString().c_str());
  }
  return g_resource != nullptr;
}

const VhResource* GetPluginResource() {
  return g_resource;
}

String LoadResourceString(Int32 id) {
  VhString* text = host_detail::Tables().resource->loadString(g_resource, id);
  return text != nullptr ? String::Adopt(text) : String();
}

extern "C" {

// A slot the host may fill with its CPU-yield hook; the plug-in never calls it.
HOST_EXPORT void* g_CpuYieldDelegate = nullptr;

extern HOST_EXPORT const VhModuleInfo g_maxon;
const VhModuleInfo g_maxon = {sizeof(VhModuleInfo), VH_ABI_VERSION, "net.vapora.shader", "1.0"};

HOST_EXPORT int32_t c4d_main(int32_t action, void* a, void* b, void* c) {
  try {
    // Before a successful start-up there are no tables to call through.
    const bool started = g_startCount > 0;
    switch (action) {
      case VH_ACTION_STARTUP:
        return StartUp(static_cast<const VhHostTables*>(a), static_cast<const char*>(c));
      case VH_ACTION_START:
        return started && PluginStart() ? 1 : 0;
      case VH_ACTION_SHUTDOWN:
        return ShutDown();
      case VH_ACTION_QUERY:
        return kQueryAnswer;
      case VH_ACTION_MESSAGE:
        return started && PluginMessage(static_cast<Int32>(reinterpret_cast<intptr_t>(a)), b)
                   ? kResultOk
                   : kResultFailed;
      default:
        return kResultFailed;
    }
  } catch (...) {
    return kResultFailed;
  }
}

}  // extern "C"
