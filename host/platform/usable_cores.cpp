/*
 * Works out how many threads are worth starting. The count begins with the hardware's, is replaced
 * by the size of the process's CPU affinity where that can be read, and on Linux is lowered to the
 * cgroup quota. For the quota, the process's cgroup lines are matched to their mounts, and the
 * control files are read from the process's own group up to the mount point. Text that does not
 * parse counts as no limit, so a strange file never stops the host.
 */
#include "platform/usable_cores.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace vh::platform {

namespace {

// Empty parts are kept: "a,,b" gives three and an empty text gives one empty part, which is how a
// version 2 cgroup line is recognised below. The parts are views into text and must not outlive
// it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  std::erase_if(lines, [](std::string_view line) { return line.empty(); });
  return lines;
}

// Trailing line breaks and spaces are dropped because a control file's text ends with a line
// break. What remains must be a number to its last character, so "12x" and an empty text give
// nothing.
std::optional<std::int64_t> Number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> CoresOf(std::int64_t quota, std::int64_t period) {
  // A quota of -1, which version 1 uses for no limit, ends here, and so does a zero period before
  // it could be divided by.
  if (quota <= 0 || period <= 0) {
    return std::nullopt;
  }
  // Rounded up without overflow; more cores than an int holds must not wrap
  // round to a few.
  const std::int64_t cores = quota / period + (quota % period != 0 ? 1 : 0);
  // A quota of 150000 in a period of 100000 gives 1 + 1 = 2 cores, and 50000 gives 0 + 1 = 1.
  return static_cast<int>(std::clamp<std::int64_t>(cores, 1, INT_MAX));
}

// cgroup v2: "max 100000" or "QUOTA PERIOD".
std::optional<int> V2Limit(const std::string& folder, const ReadControlFile& readFile) {
  const std::optional<std::string> text = readFile(folder + "/cpu.max");
  if (!text) {
    return std::nullopt;
  }
  const std::vector<std::string_view> lines = Lines(*text);
  const std::vector<std::string_view> fields = Split(lines.empty() ? "" : lines[0], ' ');
  if (fields.size() != 2 || fields[0] == "max") {
    return std::nullopt;
  }
  const auto quota = Number(fields[0]);
  const auto period = Number(fields[1]);
  return quota && period ? CoresOf(*quota, *period) : std::nullopt;
}

// cgroup v1: cpu.cfs_quota_us (-1: none) and cpu.cfs_period_us.
std::optional<int> V1Limit(const std::string& folder, const ReadControlFile& readFile) {
  const std::optional<std::string> quota = readFile(folder + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = readFile(folder + "/cpu.cfs_period_us");
  if (!quota || !period) {
    return std::nullopt;
  }
  const auto q = Number(*quota);
  const auto p = Number(*period);
  return q && p ? CoresOf(*q, *p) : std::nullopt;
}

struct Mount {
  std::string root;   // the part of the hierarchy mounted
  std::string point;  // where
};

// The mount of the cgroup v2 hierarchy, or of the v1 hierarchy with the cpu
// controller.
std::optional<Mount> FindMount(std::string_view mounts, bool v2) {
  for (const std::string_view line : Lines(mounts)) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    // A mountinfo line has a varying number of optional fields before the lone "-", so the type
    // and the options are found by counting from the dash, while root and mount point have fixed
    // places before it.
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) {
      continue;
    }
    const std::string_view type = dash[1];
    const std::vector<std::string_view> options = Split(dash[3], ',');
    const bool wanted =
        v2 ? type == "cgroup2"
           : type == "cgroup" && std::find(options.begin(), options.end(), "cpu") != options.end();
    if (wanted) {
      return Mount{std::string(fields[3]), std::string(fields[4])};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> CgroupQuotaCores(std::string_view cgroups, std::string_view mounts,
                                    const ReadControlFile& readFile) {
  std::optional<int> cores;
  for (const std::string_view line : Lines(cgroups)) {
    // "ID:CONTROLLERS:PATH"; version 2 has ID 0 and no controllers.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    const std::vector<std::string_view> controllers =
        Split(line.substr(first + 1, second - first - 1), ',');
    // "0::/user" has an empty controller list, which Split returns as one empty part, not as no
    // parts.
    const bool v2 =
        line.substr(0, first) == "0" && controllers == std::vector<std::string_view>{""};
    if (!v2 && std::find(controllers.begin(), controllers.end(), "cpu") == controllers.end()) {
      continue;
    }
    const std::optional<Mount> mount = FindMount(mounts, v2);
    if (!mount) {
      continue;
    }
    std::string path(line.substr(second + 1));
    // The cgroup path starts at the hierarchy's root, but the mount may show only a part of it.
    // With root "/a" and path "/a/b", the folder to read is "/b" below the mount point; a path
    // equal to the root becomes empty and means the mount point itself.
    if (mount->root != "/" && path.compare(0, mount->root.size(), mount->root) == 0) {
      path.erase(0, mount->root.size());
    }
    // Every level up to the mount may carry its own quota.
    for (std::filesystem::path level = std::filesystem::path(path).lexically_normal();;
         level = level.parent_path()) {
      const std::string folder = mount->point + (level.string() == "/" ? "" : level.string());
      const std::optional<int> limit = v2 ? V2Limit(folder, readFile) : V1Limit(folder, readFile);
      // The tightest level decides: limits of 4 and 2 along the way give 2.
      if (limit && (!cores || *limit < *cores)) {
        cores = limit;
      }
      // The parent of "/" is "/" itself, so this test comes after the reading: "/a/b" reads /a/b,
      // /a and the mount point, then stops.
      if (level == level.parent_path() || level.empty()) {
        break;
      }
    }
  }
  return cores;
}

namespace {

int CountUsableCores() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    cores = 0;
    // Each round clears the lowest set bit, so a mask of binary 1011 takes three rounds and gives
    // 3.
    for (; process != 0; process &= process - 1) {
      ++cores;
    }
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the call fails, the hardware's count stands.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cores = CPU_COUNT(&set);
  }
  const auto read = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path);
    if (!in) {
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::optional<std::string> cgroups = read("/proc/self/cgroup");
  const std::optional<std::string> mounts = read("/proc/self/mountinfo");
  if (cgroups && mounts) {
    if (const std::optional<int> quota = CgroupQuotaCores(*cgroups, *mounts, read)) {
      cores = std::min(cores, *quota);
    }
  }
#endif
  // hardware_concurrency may return 0 when it cannot tell, yet callers are promised at least one
  // core.
  return std::max(1, cores);
}

}  // namespace

int UsableCores() {
  // Read once: bench and the encoders ask again and again, and each reading
  // parses files of /proc.
  static const int cores = CountUsableCores();
  return cores;
}

}  // namespace vh::platform
