// c4d_main and what the host's start-up calls leave behind: the host's
// tables, the start-up count, the plug-in's path and GeGetPluginPath, which
// answers its folder. The resources live in g_resource (resource.cpp) and
// are released here at the last shutdown.
#include <cstdint>
#include <string>

#include "access.h"

#define VAPORA_EXPORT __attribute__((visibility("default")))

using standin::Access;

const VhHostTables* standin::g_tables = nullptr;

namespace {

constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFailed = -1;
constexpr int32_t kResultRefused = -3;
constexpr int32_t kQueryAnswer = 5;

int32_t g_startCount = 0;
std::string g_pluginPath;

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
    standin::g_tables = tables;
    g_pluginPath = path;
  }
  ++g_startCount;
  return kResultOk;
}

int32_t ShutDown() {
  if (g_startCount == 0) {
    return kResultOk;
  }
  if (--g_startCount == 0) {
    cinema::PluginEnd();
    Access::Free(cinema::g_resource);
    g_pluginPath.clear();
    g_pluginPath.shrink_to_fit();
  }
  return kResultOk;
}

}  // namespace

const cinema::Filename cinema::GeGetPluginPath() {
  return g_pluginPath.empty() ? Filename() : Access::Directory(Filename(g_pluginPath.c_str()));
}

extern "C" {

// A slot the host may fill with its CPU-yield hook; the plug-in never calls it.
VAPORA_EXPORT void* g_CpuYieldDelegate = nullptr;

extern VAPORA_EXPORT const VhModuleInfo g_maxon;
const VhModuleInfo g_maxon = {sizeof(VhModuleInfo), VH_ABI_VERSION, "net.vapora.shader", "1.0"};

VAPORA_EXPORT int32_t c4d_main(int32_t action, void* a, void* b, void* c) {
  try {
    // Before a successful start-up there are no tables to call through.
    const bool started = g_startCount > 0;
    switch (action) {
      case VH_ACTION_STARTUP:
        return StartUp(static_cast<const VhHostTables*>(a), static_cast<const char*>(c));
      case VH_ACTION_START:
        return started && cinema::PluginStart() ? 1 : 0;
      case VH_ACTION_SHUTDOWN:
        return ShutDown();
      case VH_ACTION_QUERY:
        return kQueryAnswer;
      case VH_ACTION_MESSAGE:
        return started && cinema::PluginMessage(
                              static_cast<cinema::Int32>(reinterpret_cast<intptr_t>(a)), b)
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
