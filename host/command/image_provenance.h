// What an image the command writes records of what made it: the command's
// version, the whole scene as rendered (overrides applied), so that
// `vapora-host scene --from IMAGE` gives it back, and the overrides as typed.
// Nothing that varies between runs (no time, no file names), so that the
// same pixels are the same bytes.
#pragma once

#include <string>
#include <vector>

#include "command/commands.h"
#include "imageio/image_records.h"

namespace vh::command {

// The overrides of a command as its words: --node, --set, --gradient, then
// the extra words (--channel, --vary, ...), each quoted for a POSIX shell
// where it needs it.
std::string OverrideWords(const NodeOptions& options, const std::vector<std::string>& extra);

std::vector<vh::img::ImageRecord> ImageRecords(Session& session, const std::string& overrides);

// The scene an image recorded; an InputError for an image without one.
std::string RecordedScene(const std::string& image);

}  // namespace vh::command
