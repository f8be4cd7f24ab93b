// Loading a plug-in library the way the real host does: open it, find
// c4d_main, read g_maxon, then action 1 (start-up, with the host's tables and
// the library's absolute path), message 1 (resources) and action 2 (start).
// Unloading frees the plug-in's live nodes, balances every successful
// start-up with action 3, drops its registrations and closes the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/world.h"
#include "host_abi.h"

namespace vh {

inline constexpr std::int32_t kMessageLoadResources = 1;

class Plugin {
 public:
  Plugin(World& world, void* handle, VhMainFunction main, std::filesystem::path library,
         std::string moduleId, std::string version);
  ~Plugin();  // unload()
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Calls c4d_main directly with any action; registrations made during the
  // call belong to this plug-in. Start-up and shutdown results are tracked so
  // that unload() balances them.
  std::int32_t callMain(std::int32_t action, void* a = nullptr, void* b = nullptr,
                        void* c = nullptr);
  // Action 1 with the world's tables and the library's absolute path.
  std::int32_t startUp();
  // Action 6 with a message id and data.
  std::int32_t sendMessage(std::int32_t id, void* data = nullptr);
  std::int32_t start() { return callMain(VH_ACTION_START); }

  // Safe to call twice; the library is closed after the first call.
  void unload();

  bool isLoaded() const { return handle_ != nullptr; }
  int index() const { return index_; }
  const std::filesystem::path& library() const { return library_; }
  const std::string& moduleId() const { return moduleId_; }  // empty without g_maxon
  const std::string& version() const { return version_; }    // g_maxon's, or empty
  int startUps() const { return startUps_; }  // successful action 1 not yet shut down

 private:
  World& world_;
  void* handle_;
  VhMainFunction main_;
  std::filesystem::path library_;
  std::string libraryUtf8_;
  std::string moduleId_;
  std::string version_;
  int index_;
  int startUps_ = 0;
};

// The library inside a plug-in folder (vapora.so, or the only *.so in it;
// platform/plugin_layout.h names them on other systems) or the library file
// itself. Empty path and an error line on failure.
std::filesystem::path FindPluginLibrary(const std::filesystem::path& path, std::string& error);

// Opens the library and finds c4d_main; runs no action.
std::unique_ptr<Plugin> OpenPlugin(World& world, const std::filesystem::path& path,
                                   std::string& error);

// Opens and starts the plug-in (actions 1, 6 with message 1, 2). NULL and one
// error line for the caller when any step fails; a plug-in that started up
// and then failed is shut down and closed again.
std::unique_ptr<Plugin> LoadPlugin(World& world, const std::filesystem::path& path,
                                   std::string& error);

// Frees every live node of the plug-in's types (outermost list first).
void FreeNodesOfPlugin(World& world, int plugin);

}  // namespace vh
