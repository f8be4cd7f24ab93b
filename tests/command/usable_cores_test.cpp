// "Every core" is what the process may use: its CPU affinity, and a cgroup
// CPU quota where one is set (version 1 or 2, on the process's own cgroup or
// a parent's).
#include "platform/usable_cores.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <climits>
#include <map>
#include <string>

#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;

// In mountinfo form, the fourth field is the cgroup shown at the mount point and the fifth is the
// mount point, so with root / the cgroup /job has its files under /sys/fs/cgroup/job.
constexpr const char* kV2Mounts =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// Only the second line carries the cpu controller. The tmpfs and memory lines must be passed over,
// and the folder is named cpu,cpuacct after both controllers.
constexpr const char* kV1Mounts =
    "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
// A container sees its own cgroup as the root of the mount.
constexpr const char* kV1ContainerMounts =
    "33 32 0:30 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n";

TEST(UsableCores, CgroupQuotasLimitTheCoresRoundedUp) {
  const struct {
    const char* name;
    const char* cgroups;
    const char* mounts;
    // Absolute path to content. In the container case the mount's root /docker/abc is already the
    // process's cgroup, so the files lie directly in the mount point.
    std::map<std::string, std::string> files;
    // Empty when no quota applies. 3000000000000 / 1000 is 3,000,000,000, above INT_MAX, so it is
    // clamped; with the largest quota, adding period - 1 to round up would overflow 64 bits.
    std::optional<int> cores;
  } cases[] = {
      {"v2 no quota",
       "0::/user.slice\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2 two and a half cores",
       "0::/job\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/job/cpu.max", "250000 100000\n"}},
       3},
      {"v2 a parent's quota is lower",
       "0::/a/b\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/a/b/cpu.max", "800000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "200000 100000\n"}},
       2},
      {"v2 a quota of more cores than an int holds",
       "0::/\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/cpu.max", "3000000000000 1000\n"}},
       INT_MAX},
      {"v2 the largest quota there is",
       "0::/\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/cpu.max", "9223372036854775807 100000\n"}},
       INT_MAX},
      {"v2 a tenth of a core is one",
       "0::/\n",
       kV2Mounts,
       {{"/sys/fs/cgroup/cpu.max", "10000 100000\n"}},
       1},
      {"v1 unlimited",
       "4:cpu,cpuacct:/x\n1:memory:/x\n",
       kV1Mounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1 four cores",
       "4:cpu,cpuacct:/x\n",
       kV1Mounts,
       {{"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "400000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1 inside a container",
       "4:cpu:/docker/abc\n",
       kV1ContainerMounts,
       {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "150000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       2},
      {"no cpu controller mounted",
       "4:cpu:/x\n",
       "36 32 0:33 / /m rw - cgroup cgroup rw,memory\n",
       {},
       std::nullopt},
      {"garbage", "not a cgroup line\n", "nor a mount\n", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A path the case doesn't list reads as a file that isn't there.
    const auto read = [&c](const std::string& path) -> std::optional<std::string> {
      const auto it = c.files.find(path);
      return it == c.files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(vh::platform::CgroupQuotaCores(c.cgroups, c.mounts, read), c.cores);
  }
}

TEST(UsableCores, TheCommandRendersOnTheCoresItMayUse) {
  // Pinned to one of the cores this process may use, whichever they are.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // With a single usable core the report would say 1 thread even without pinning.
  if (CPU_COUNT(&allowed) < 2 ||
      vapora_test::RunShell("command -v taskset >/dev/null").exitCode != 0) {
    GTEST_SKIP() << "needs two usable cores and taskset";
  }
  // Core 0 may be outside the allowed set: with cores 4 and 5 allowed this stops at 4. The count
  // checked above guarantees an end.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) {
    ++first;
  }
  // The report goes to standard error when the image goes to standard output.
  const vapora_test::CommandResult r =
      vapora_test::RunShell("taskset -c " + std::to_string(first) + " " +
                            vapora_test::HostLine("render --size 256 -o - 2>&1 >/dev/null"));
  EXPECT_EQ(r.exitCode, 0);
  // 2>&1 comes before >/dev/null, so the report is captured and the image dropped. The leading
  // comma and space keep 11 from matching.
  EXPECT_THAT(r.out, HasSubstr(", 1 thread,"));
}

}  // namespace
