// The writer in the process itself: a file dropped without its commit (a
// command that failed after opening its output) leaves the old bytes where
// they were and nothing beside them, whether it was to be renamed over or
// written in place, before the process ends and its exit clean-up would.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/output_file.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;

class OutputFileDrop : public vapora_test::HostCommandTest {};

TEST_F(OutputFileDrop, AFileDroppedWithoutItsCommitKeepsItsOldBytesAndLeavesNothing) {
  write("renamed.png", "old image");
  write("in-place.png", "old image");
  fs::create_hard_link(dir_ / "in-place.png", dir_ / "other.png");
  // More than the writer holds back, so that the file itself was written.
  const std::string bytes(1 << 20, 'n');
  for (const std::string name : {"renamed.png", "in-place.png"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto out = vh::platform::OutputFile::Open(path(name), false, error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->inPlaceReason().empty(), name == "renamed.png");
    ASSERT_TRUE(out->write(bytes));
    out.reset();
    EXPECT_EQ(read(name), "old image");
    EXPECT_EQ(names(), (std::set<std::string>{"in-place.png", "other.png", "renamed.png"}));
  }
  EXPECT_EQ(read("other.png"), "old image");
}

}  // namespace
