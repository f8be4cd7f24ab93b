// The memory budget of a scene through the built command: a scene that
// needs one byte more than --scene-memory is refused with one line and
// exit 2 before anything is written, the same whatever the threads; one
// that fits is rendered and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/host_command.h"

namespace {

// Bare Vapora shaders v000, v001, ...; the colour channel shows the first.
// Each costs 4704 bytes and 2 * (64 + 4) for its reference; the document,
// render setting, material and its two entries 1280 (core/node_cost.h):
// 216 shaders need 1,046,720 bytes, under 1 MiB, and 217 need 1,051,560.
std::string ManyShaders(int count) {
  // Appended piece by piece: GCC 12 misreads chains of + as out of bounds.
  std::string text =
      R"({"format": "vapora-scene", "version": 1, "renderSettings": [{"parameters": []}],
  "materials": [{"type": 5703, "parameters": [{"id": 1020, "type": "bool", "value": true},
    {"id": 8000, "type": "link", "value": "v000"}], "shaders": [)";
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    text += i == 0 ? R"({"ref": "v)" : R"(, {"ref": "v)";
    text.append(3 - std::min<std::size_t>(3, number.size()), '0');
    text += number;
    text += R"(", "type": 1063482})";
  }
  text += "]}]}";
  return text;
}

constexpr int kFits = 216;
const std::string kRefusal = "vapora-host: error: s.json: the scene needs more than 1 MiB\n";

class SceneMemory : public vapora_test::HostCommandTest {
 protected:
  // Run in the test's folder, so that the error line names s.json as given.
  std::string InFolder(const std::string& arguments) const {
    std::string line = "cd ";
    line += quoted("");
    line += " && ";
    line += vapora_test::HostLine(arguments);
    return line;
  }
};

TEST_F(SceneMemory, OneByteOverIsRefusedBeforeAnyOutputAndJustUnderRenders) {
  write("old.png", "the user's bytes");
  write("old.json", "the user's scene");
  struct Run {
    int shaders;
    std::string arguments;
  };
  const Run runs[] = {
      {kFits + 1, "render -q --threads 1 --scene-memory 1 s.json -o old.png"},
      {kFits + 1, "--scene-memory 1 render -q --threads 3 s.json -o old.png"},
      {kFits + 1, "scene --scene-memory 1 s.json -o old.json"},
      {kFits + 1, "editor --scene-memory 1 s.json"},
  };
  for (const Run& run : runs) {
    write("s.json", ManyShaders(run.shaders));
    const auto r = shell(InFolder(run.arguments));
    EXPECT_EQ(r.exitCode, 2) << run.arguments;
    EXPECT_EQ(r.err, kRefusal) << run.arguments;
    EXPECT_EQ(r.out, "") << run.arguments;
    EXPECT_EQ(read("old.png"), "the user's bytes") << run.arguments;
    EXPECT_EQ(read("old.json"), "the user's scene") << run.arguments;
    EXPECT_EQ(names(), (std::set<std::string>{"old.json", "old.png", "s.json"})) << run.arguments;
  }

  write("s.json", ManyShaders(kFits));
  for (const char* threads : {"1", "3"}) {
    std::string arguments = "render -q --size 8 --scene-memory 1 --threads ";
    arguments += threads;
    arguments += " s.json -o new.png";
    const auto r = shell(InFolder(arguments));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read("new.png").substr(1, 3), "PNG");
  }
  EXPECT_EQ(
      host("scene --scene-memory 1 " + quoted("s.json") + " -o " + quoted("saved.json")).exitCode,
      0);
}

// The default takes the suite's scenes and thousands of shaders; a budget
// that guards nothing is refused like any other bad value.
TEST_F(SceneMemory, TheBudgetIsAWholeNumberOfMiBThatHelpNames) {
  write("s.json", ManyShaders(2000));
  EXPECT_EQ(host("editor " + quoted("s.json")).exitCode, 0);

  for (const char* value : {"0", "-5", "1048577"}) {
    const auto r = host(std::string("editor --scene-memory ") + value);
    EXPECT_EQ(r.exitCode, 2) << value;
    std::string line = "vapora-host: error: --scene-memory takes MiB from 1 to 1048576, not ";
    line += value;
    line += '\n';
    EXPECT_EQ(r.err, line);
  }
  const auto help = host("render --help");
  EXPECT_NE(help.out.find("--scene-memory"), std::string::npos) << help.out;
}

}  // namespace
