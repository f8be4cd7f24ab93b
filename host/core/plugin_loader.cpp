/*
 * Takes a path to a running plug-in and back again. The path is resolved to one library file,
 * whose headers are checked before the system loads it; the entry point and module record are then
 * read and handed to a Plugin, which owns the handle from there on. Every action goes through
 * callMain, which marks the plug-in as the world's current one and counts start-ups. Since
 * destroying a Plugin unloads it, the loading steps can give up with a plain return.
 */
#include "core/plugin_loader.h"

#include <cstddef>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/node.h"
#include "core/scene_ops.h"
#include "platform/dynamic_library.h"
#include "platform/dynamic_library_check.h"
#include "platform/plugin_layout.h"

namespace vh {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Takes a fresh index from the world, under which its nodes and registrations are later found. The
// UTF-8 text is made from the member, not the parameter, whose path has already been moved away.
Plugin::Plugin(World& world, void* handle, VhMainFunction main, fs::path library,
               std::string moduleId, std::string version)
    : world_(world),
      handle_(handle),
      main_(main),
      library_(std::move(library)),
      libraryUtf8_(library_.string()),
      moduleId_(std::move(moduleId)),
      version_(std::move(version)),
      index_(world.nextPluginIndex++) {}

Plugin::~Plugin() {
  unload();
}

std::int32_t Plugin::callMain(std::int32_t action, void* a, void* b, void* c) {
  if (handle_ == nullptr) {
    return -1;
  }
  // Saved and put back rather than cleared, so that a call made while another plug-in's main is
  // running hands ownership back to that plug-in.
  const int previous = world_.currentPlugin;
  world_.currentPlugin = index_;
  const std::int32_t result = main_(action, a, b, c);
  world_.currentPlugin = previous;
  // Only a start-up answered with 1 counts, but a shutdown counts down whatever it answers. That
  // is what lets the loop in unload() end even if the plug-in reports failure.
  if (action == VH_ACTION_STARTUP && result == 1) {
    ++startUps_;
  } else if (action == VH_ACTION_SHUTDOWN && startUps_ > 0) {
    --startUps_;
  }
  return result;
}

std::int32_t Plugin::startUp() {
  // The path is passed as a pointer into a member string, so it stays valid after the call for as
  // long as this object lives.
  return callMain(VH_ACTION_STARTUP, const_cast<VhHostTables*>(&world_.tables()), nullptr,
                  const_cast<char*>(libraryUtf8_.c_str()));
}

std::int32_t Plugin::sendMessage(std::int32_t id, void* data) {
  // The id travels as the pointer's own value; it is not the address of an id.
  return callMain(VH_ACTION_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data);
}

void Plugin::unload() {
  if (handle_ == nullptr) {
    return;
  }
  // The order matters: shader nodes hold callbacks into the library's code, and shutdown is a call
  // into it, so both must be done before the library is closed. Clearing the handle last makes a
  // second unload() return at once.
  FreeNodesOfPlugin(world_, index_);
  while (startUps_ > 0) {
    callMain(VH_ACTION_SHUTDOWN);
  }
  world_.dropRegistrations(index_);
  platform::CloseLibrary(handle_);
  handle_ = nullptr;
  main_ = nullptr;
}

void FreeNodesOfPlugin(World& world, int plugin) {
  if (world.pluginNodesAlive() == 0) {
    return;  // no walk over a large scene's host nodes
  }
  // Serials are gathered first because freeing nodes changes the map being walked. Each is looked
  // up again when its turn comes, as a node pointer kept from the walk could have gone with an
  // earlier node's children.
  std::vector<std::uint64_t> serials;
  for (const auto& [serial, node] : world.nodes()) {
    if (node->kind == NodeKind::PluginShader &&
        static_cast<const PluginShaderNode*>(node)->plugin == plugin) {
      serials.push_back(serial);
    }
  }
  for (const std::uint64_t serial : serials) {
    FreeNode(world.findNode(serial));
  }
}

fs::path FindPluginLibrary(const fs::path& path, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = "no such plug-in: " + path.string();
    return {};
  }
  if (!fs::is_directory(path, ec)) {
    return fs::absolute(path, ec);
  }
  // The standard name wins even if other libraries lie beside it; only without it must the folder
  // hold exactly one file with the library suffix.
  const fs::path preferred = path / platform::PluginLibraryName();
  if (fs::is_regular_file(preferred, ec)) {
    return fs::absolute(preferred, ec);
  }
  const std::string suffix = platform::PluginLibrarySuffix();
  std::vector<fs::path> libraries;
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == suffix) {
      libraries.push_back(entry.path());
    }
  }
  if (libraries.size() != 1) {
    error = libraries.empty() ? "no plug-in library (*" + suffix + ") in " + path.string()
                              : "more than one library in " + path.string() +
                                    ": cannot tell which is the plug-in";
    return {};
  }
  return fs::absolute(libraries.front(), ec);
}

std::unique_ptr<Plugin> OpenPlugin(World& world, const fs::path& path, std::string& error) {
  const fs::path library = FindPluginLibrary(path, error);
  if (library.empty()) {
    return nullptr;
  }
  // The system's loader would fault the process on a truncated file rather
  // than fail; the headers show it first.
  if (const std::string problem = platform::CheckLibraryFile(library); !problem.empty()) {
    error = "not a plug-in library: " + library.string() + ": " + problem;
    return nullptr;
  }
  std::string reason;
  void* handle = platform::OpenLibrary(library, reason);
  if (handle == nullptr) {
    error = "not a plug-in library: " + library.string() + ": " + reason;
    return nullptr;
  }
  void* entry = platform::FindSymbol(handle, "c4d_main");
  if (entry == nullptr) {
    platform::CloseLibrary(handle);
    error = "not a plug-in: " + library.string() + " has no c4d_main";
    return nullptr;
  }
  // Both stay empty when the library exports no module record.
  std::string moduleId;
  std::string version;
  if (const auto* info =
          static_cast<const VhModuleInfo*>(platform::FindSymbol(handle, "g_maxon"))) {
    // A plug-in of another boundary would misread every table it is given.
    const bool declares =
        info->size >= offsetof(VhModuleInfo, abiVersion) + sizeof(info->abiVersion);
    // A field is read only if the record's declared size reaches past its end, so a shorter record
    // is refused here without its version being touched.
    if (!declares || info->abiVersion != VH_ABI_VERSION) {
      error = "not a plug-in for this host: " + library.string() +
              (declares ? " is built for ABI version " + std::to_string(info->abiVersion)
                        : " declares no ABI version") +
              ", this host speaks version " + std::to_string(VH_ABI_VERSION);
      // Closed only after the message is built, since info points into the library.
      platform::CloseLibrary(handle);
      return nullptr;
    }
    if (info->size >= offsetof(VhModuleInfo, moduleId) + sizeof(info->moduleId) &&
        info->moduleId != nullptr) {
      // Copied into a string, so the text no longer depends on the library's memory.
      moduleId = info->moduleId;
    }
    if (info->size >= offsetof(VhModuleInfo, version) + sizeof(info->version) &&
        info->version != nullptr) {
      version = info->version;
    }
  }
  VhMainFunction main = nullptr;
  static_assert(sizeof(main) == sizeof(entry));
  // The symbol comes as an object pointer; copying its bytes avoids a cast to a function pointer,
  // which C++ supports only conditionally.
  std::memcpy(&main, &entry, sizeof(main));
  return std::make_unique<Plugin>(world, handle, main, library, std::move(moduleId),
                                  std::move(version));
}

std::unique_ptr<Plugin> LoadPlugin(World& world, const fs::path& path, std::string& error) {
  std::unique_ptr<Plugin> plugin = OpenPlugin(world, path, error);
  if (!plugin) {
    return nullptr;
  }
  const std::string name = plugin->library().string();
  const std::int32_t startUp = plugin->startUp();
  // Returning here destroys the plug-in without a shutdown call, as the start-up was not counted.
  // The later failures do send one.
  if (startUp != 1) {
    error = "plug-in " + name + " refused to start up (action 1 answered " +
            std::to_string(startUp) + ")";
    return nullptr;
  }
  // Remembered so that only an error added during this message is quoted, not one left by an
  // earlier plug-in.
  const std::size_t resourceErrors = world.resourceErrors.size();
  const std::int32_t message = plugin->sendMessage(kMessageLoadResources);
  if (message != 1) {
    error = "plug-in " + name + " could not load its resources";
    if (world.resourceErrors.size() > resourceErrors) {
      error += ": " + world.resourceErrors.back();
    }
    return nullptr;
  }
  const std::int32_t start = plugin->start();
  if (start != 1) {
    error =
        "plug-in " + name + " failed to start (action 2 answered " + std::to_string(start) + ")";
    return nullptr;
  }
  return plugin;
}

}  // namespace vh
