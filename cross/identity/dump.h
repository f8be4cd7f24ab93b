// Runs the identity cases on this build: renders the scenes and samples the
// points with the stand-in host, exactly as vapora-host render and sample do,
// and records each output with its twin, the inputs and the build's own sine
// and cosine of every rotation in play.
#pragma once

#include <filesystem>
#include <string>

#include "identity/cases.h"
#include "identity/dump_file.h"

namespace vh::identity {

// A CommandError (host/command/command_error.h) when the plug-in or a scene
// cannot be loaded.
Dump RunCases(const Cases& cases, const std::filesystem::path& plugin, const std::string& build);

}  // namespace vh::identity
