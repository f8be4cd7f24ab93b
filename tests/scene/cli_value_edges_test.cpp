// Command-line values at the edges the common cases do not reach: a number
// too small for a double however many zeros lead it, and a setting's name
// ending with a space.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/cli_values.h"

namespace vh::cli {
namespace {

TEST(CliValueEdges, LeadingZerosDoNotMakeATinyNumberLarge) {
  const std::string zeros(400, '0');
  // Appended piece by piece: GCC 12 warns falsely of "a" + b (GCC bug 105329).
  std::vector<std::string> texts(3);
  texts[0].append(zeros).append("1e-330");
  texts[1].append("-").append(zeros).append("1e-330");
  texts[2].append("0.").append(zeros).append("1e-10");
  for (const std::string& text : texts) {
    std::string error;
    const auto value = ParseFloat(text, error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value),
              std::bit_cast<std::uint64_t>(text[0] == '-' ? -0.0 : 0.0));
  }
}

TEST(CliValueEdges, ASettingsNameCannotEndWithASpace) {
  std::string error;
  EXPECT_FALSE(ParseSetting("trailing =1", error));
  EXPECT_EQ(error,
            "a setting's name cannot start or end with a space, or hold tabs or line breaks: "
            "'trailing =1'");
}

}  // namespace
}  // namespace vh::cli
