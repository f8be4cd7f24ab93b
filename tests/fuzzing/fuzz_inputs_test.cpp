// The fuzz targets' checks, run over every committed input: the seed corpora
// (fuzz/corpus/<target>/) and the inputs that once found a fault
// (fuzz/regressions/<target>/), so a fault found by fuzzing stays fixed in
// the normal build as well.
#include "fuzz_inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/host.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = fs::path(VAPORA_TEST_SOURCE_DIR) / "fuzz";

using Check = std::function<std::string(const std::uint8_t*, std::size_t)>;

// Runs check over every input of the target; answers how many there were.
int ReplayAll(const std::string& target, const Check& check) {
  int inputs = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path folder = kFuzzDir / kind / target;
    if (!fs::is_directory(folder)) {
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
      EXPECT_EQ(check(bytes.data(), bytes.size()), "") << file;
      ++inputs;
    }
  }
  return inputs;
}

// The checks that write files write them in the test's own folder.
class FuzzInputs : public vapora_test::TestFolder {};

TEST_F(FuzzInputs, SceneFiles) {
  vh::Host host;
  std::string error;
  ASSERT_NE(host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error), nullptr) << error;
  EXPECT_GT(ReplayAll("scene",
                      [&](const std::uint8_t* data, std::size_t size) {
                        return vfuzz::CheckSceneInput(&host, data, size, dir_.string());
                      }),
            0);
}

TEST_F(FuzzInputs, ResourceFolders) {
  EXPECT_GT(ReplayAll("resource",
                      [&](const std::uint8_t* data, std::size_t size) {
                        return vfuzz::CheckResourceInput(data, size, dir_.string());
                      }),
            0);
}

TEST_F(FuzzInputs, VaporaNodes) {
  vh::Host host;
  std::string error;
  ASSERT_NE(host.loadPlugin(VAPORA_TEST_PLUGIN_DIR, error), nullptr) << error;
  EXPECT_GT(
      ReplayAll("node", [&](const std::uint8_t* data,
                            std::size_t size) { return vfuzz::CheckNodeInput(host, data, size); }),
      0);
}

TEST_F(FuzzInputs, LibraryFiles) {
  EXPECT_GT(ReplayAll("library", vfuzz::CheckLibraryInput), 0);
}

}  // namespace
