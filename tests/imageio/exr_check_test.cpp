// The check that an OpenEXR file came out whole, on files the writer made and
// then broke the ways a left-out block, a short write or a stray byte do.
#include "imageio/exr_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "imageio/image_io.h"
#include "support/test_folder.h"

namespace vh::img {
namespace {

class ExrCheck : public vapora_test::TestFolder {
 protected:
  // An EXR of 40 lines in blocks of 16 (ZIP): three blocks.
  std::string written() const {
    const std::filesystem::path path = dir_ / "whole.exr";
    WriteOptions options;
    options.exrCompression = ExrCompression::Zip;
    EXPECT_EQ(WriteImage(path, ImageBuffer::Doubles(7, 40, 4), options), "");
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  static std::string Check(const std::string& file) {
    return detail::CheckExrWhole(
        [&file](std::uint64_t offset, void* data, std::size_t bytes) {
          if (offset + bytes > file.size()) {
            return false;
          }
          std::memcpy(data, file.data() + offset, bytes);
          return true;
        },
        file.size(), 40, 16);
  }

  // Where the table of the three blocks starts: its first entry points just
  // past it.
  static std::size_t TableAt(const std::string& file) {
    for (std::size_t at = 8; at + 8 <= file.size(); ++at) {
      std::uint64_t first = 0;
      std::memcpy(&first, file.data() + at, 8);  // little-endian, as the test machines are
      if (first == at + 3 * 8) {
        return at;
      }
    }
    return 0;
  }
};

TEST_F(ExrCheck, AWholeFilePassesAndEveryBreakIsNamed) {
  if (!OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  const std::string whole = written();
  ASSERT_EQ(Check(whole), "");
  const std::size_t table = TableAt(whole);
  ASSERT_NE(table, 0u);
  std::uint64_t second = 0;
  std::memcpy(&second, whole.data() + table + 8, 8);

  const auto changed = [&whole](std::size_t at, std::string bytes) {
    std::string file = whole;
    file.replace(at, bytes.size(), bytes);
    return file;
  };
  const struct {
    const char* what;
    std::string file;
    std::string expected;
  } cases[] = {
      {"a block left out", changed(table + 8, std::string(8, '\0')), "block 2 of 3 is missing"},
      {"the last block cut short", whole.substr(0, whole.size() - 5), "block 3 of 3 is broken"},
      {"a stray byte at the end", whole + "x", "it ends after its last block"},
      {"a block of the wrong lines", changed(second, std::string("\x20\0\0\0", 4)),
       "block 2 of 3 is broken"},
      {"a table entry that points elsewhere", changed(table + 16, std::string("\x01", 1)),
       "block 3 of 3 is not where the table says"},
      {"the table cut short", whole.substr(0, table + 12), "its table of blocks is cut short"},
      {"the header cut short", whole.substr(0, 40), "its header is broken"},
      {"not OpenEXR", changed(0, "PNG!"), "its header is broken"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.file), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vh::img
