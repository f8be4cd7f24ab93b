// File names, and the folder of the plug-in.
#pragma once

#include <string>

#include "c4d_string.h"

namespace cinema {

// A path in the host's file system.
class Filename {
 public:
  Filename() = default;
  Filename(const Char* path);  // NOLINT: names are written as literals

  // Joins a relative name onto a folder.
  friend const Filename operator+(const Filename& folder, const Filename& name);

 private:
  friend struct ::standin::Access;
  // The folder that holds this path's last component, for GeGetPluginPath;
  // the stand-in's own, reached through Access.
  const Filename GetDirectory() const;

  std::string path_;  // UTF-8, the system's separators
};

// The plug-in's main folder: the folder that holds the plug-in file.
const Filename GeGetPluginPath();

}  // namespace cinema
