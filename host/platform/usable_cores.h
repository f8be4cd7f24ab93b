// How many threads "every core" means: the cores the process may run on (its
// CPU affinity), or fewer where its cgroup's CPU quota allows less time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vh::platform {

// At least 1. Read when first asked; the process's affinity and quota are
// taken to stay as they were.
int UsableCores();

// The cores a cgroup CPU quota (version 1 or 2) grants, rounded up, the
// smallest along the process's cgroup and its parents; nothing without a
// quota. From the text of /proc/self/cgroup and /proc/self/mountinfo, with
// readFile giving a control file's text (nothing when absent).
using ReadControlFile = std::function<std::optional<std::string>(const std::string& path)>;
std::optional<int> CgroupQuotaCores(std::string_view cgroups, std::string_view mounts,
                                    const ReadControlFile& readFile);

}  // namespace vh::platform
