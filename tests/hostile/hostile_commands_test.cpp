// The hostile inputs of an attack on vapora-host, one case each, through the
// built command as a user runs it: each finishes with exit code 0 or with
// one line and exit code 2, in bounded time and memory, and never crashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/host_command.h"
#include "support/sanitizers.h"
#include "support/text.h"

namespace hostile {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;
using vapora_test::Cat;

// The sanitizers and an emulator reserve address space that a memory limit
// would refuse.
const bool kCanLimitMemory = !VAPORA_TEST_ASAN && !VAPORA_TEST_TSAN &&
                             !std::string_view(VAPORA_TEST_HOST_EXE).ends_with("-emulated");

std::string Scene(const std::string& materialParameters, const std::string& shaders) {
  return Cat({R"({"format": "vapora-scene", "version": 1, "renderSettings": [{"parameters": []}],
  "materials": [{"type": 5703, "parameters": [)",
              materialParameters, R"(], "shaders": [)", shaders, "]}]}"});
}

std::string Link(int id, const std::string& to) {
  return Cat({R"({"id": )", std::to_string(id), R"(, "type": "link", "value": ")", to, "\"}"});
}

std::string ColourChannel(const std::string& shader) {
  return Cat({R"({"id": 1020, "type": "bool", "value": true}, )", Link(8000, shader)});
}

std::string LayerShader(const std::string& ref, std::initializer_list<std::string> links) {
  std::string layers;
  for (const std::string& to : links) {
    layers +=
        Cat({layers.empty() ? "" : ", ", R"({"kind": 2, "parameters": [)", Link(2002, to), "]}"});
  }
  return Cat({R"({"ref": ")", ref, R"(", "type": 1011123, "layers": [)", layers, "]}"});
}

constexpr const char* kVapora = R"({"ref": "v", "type": 1063482})";

// A PNG from its first image data chunk on: what the pixels alone decide.
std::string PngImageData(const std::string& png) {
  const std::size_t at = png.find("IDAT");
  return at == std::string::npos || at < 4 ? std::string() : png.substr(at - 4);
}

class HostileCommands : public vapora_test::HostCommandTest {
 protected:
  // Under a time limit, and a memory limit (KiB) where the build allows one.
  vapora_test::CommandResult bounded(const std::string& input, const std::string& arguments,
                                     long memoryKiB) const {
    std::string line = kCanLimitMemory ? "ulimit -v " + std::to_string(memoryKiB) + "; " : "";
    line += input.empty() ? "" : input + " | ";
    line += "timeout 120 ";
    line += vapora_test::HostLine(arguments);
    return shell(line);
  }
  // Every input here is the user's scene or plug-in: an input error.
  static void ExpectOneLine(const vapora_test::CommandResult& r, const std::string& phrase) {
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
    EXPECT_THAT(r.err, HasSubstr(phrase));
  }
};

// Before, the command's node search recursed round the circle until the
// stack ran out (SIGSEGV), and so did the search for where a copy went.
TEST_F(HostileCommands, CirclesOfLayerShadersEndEveryCommand) {
  write("plain.json", Scene(ColourChannel("v"), kVapora));
  write("self.json", Scene(ColourChannel("a"), Cat({LayerShader("a", {"a", "v"}), ", ", kVapora})));
  write("each_other.json",
        Scene(ColourChannel("a"),
              Cat({LayerShader("a", {"b", "v"}), ", ", LayerShader("b", {"a"}), ", ", kVapora})));
  const auto plain = host(Cat({"sample '", path("plain.json"), "' 0.5,0.5 0.1,0.9 --channel 7"}));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(host(Cat({"render '", path("plain.json"), "' --size 8 -o '", path("plain.png"), "'"}))
                .exitCode,
            0);
  for (const char* scene : {"self.json", "each_other.json"}) {
    SCOPED_TRACE(scene);
    const std::string file = path(scene);
    const auto sampled = host(Cat({"sample '", file, "' 0.5,0.5 0.1,0.9 --channel 7"}));
    EXPECT_EQ(sampled.exitCode, 0) << sampled.err;
    EXPECT_EQ(sampled.out, plain.out);
    EXPECT_EQ(host(Cat({"editor '", file, "'"})).exitCode, 0);
    // The layer shader composites its one Vapora layer at opacity 1.
    EXPECT_EQ(host(Cat({"render '", file, "' --size 8 -o '", path("circle.png"), "'"})).exitCode,
              0);
    // The same pixels; the recorded scenes differ.
    EXPECT_EQ(PngImageData(read("circle.png")), PngImageData(read("plain.png")));
    const auto pressed =
        host(Cat({"press VAPORA_BUTTON_ALPHA_COPY '", file, "' -o '", path("copied.json"), "'"}));
    EXPECT_EQ(pressed.exitCode, 0) << pressed.err;
  }
}

// 30 layer shaders, each with two layers linking the next: 2^30 paths, and
// before, no pixel in 30 s.
TEST_F(HostileCommands, DoubledLinksFinishEveryCommand) {
  std::string stack;
  for (int i = 0; i < 30; ++i) {
    const std::string next = i < 29 ? "l" + std::to_string(i + 1) : "end";
    stack += LayerShader("l" + std::to_string(i), {next, next}) + ", ";
  }
  write("stack.json", Scene(ColourChannel("l0"), stack + R"({"ref": "end", "type": 1063482})"));
  write("empty_stack.json",
        Scene(ColourChannel("l0"), stack + R"({"ref": "end", "type": 1011123})"));
  const std::string file = path("stack.json");
  for (const std::string& arguments :
       {Cat({"render '", file, "' --size 1 -o '", path("stack.png"), "'"}),
        Cat({"sample '", file, "' 0.5,0.5 --node l0"}), Cat({"editor '", file, "'"}),
        Cat({"press VAPORA_BUTTON_ALPHA_COPY '", file, "' -o '", path("copied.json"), "'"})}) {
    const auto r = bounded("", arguments, 1 << 20);
    EXPECT_EQ(r.exitCode, 0) << arguments << ": " << r.err;
  }
  ExpectOneLine(bounded("", Cat({"sample '", path("empty_stack.json"), "' 0.5,0.5"}), 1 << 20),
                "the first material's colour channel holds no Vapora node");

  // The same stack in the alpha channel, where the plug-in searches it for
  // the node (the editor's rules, the copy's refusal).
  write("alpha_stack.json",
        Scene(Cat({ColourChannel("v"), R"(, {"id": 1027, "type": "bool", "value": true}, )",
                   Link(8007, "l0")}),
              Cat({stack, R"({"ref": "end", "type": 1011123}, )", kVapora})));
  const std::string alpha = path("alpha_stack.json");
  for (const std::string& arguments :
       {Cat({"editor '", alpha, "'"}), Cat({"sample '", alpha, "' 0.5,0.5 --channel 7"}),
        Cat({"render '", alpha, "' --size 2 -o '", path("alpha.png"), "'"}),
        Cat({"press VAPORA_BUTTON_ALPHA_COPY '", alpha, "' -o '", path("copied.json"), "'"})}) {
    const auto r = bounded("", arguments, 1 << 20);
    EXPECT_EQ(r.exitCode, 0) << arguments << ": " << r.err;
  }
}

// Before, a pipe or device was read to its end: 22 GB in 64 s; a 255 MiB
// array took 4.6 GB to be refused.
TEST_F(HostileCommands, EndlessAndHugeInputsStopEarly) {
  const struct {
    std::string input;
    std::string scene;
    std::string phrase;
    bool heavy = false;  // hundreds of MiB: shown where the memory can be limited
  } cases[] = {
      {"", "/dev/zero", "/dev/zero: not JSON: "},
      {"yes '['", "/dev/stdin", "/dev/stdin: nested deeper than 100 levels"},
      {"yes '['", "-", "standard input: nested deeper than 100 levels"},
      {"yes ' '", "/dev/stdin", "/dev/stdin: not JSON: over 1 MiB without a string or number"},
      {R"x(s=$(printf %01000d 0); (echo '{"format": "vapora-scene", "x": ['; yes "\"$s\","))x",
       "/dev/stdin", "/dev/stdin: cannot read: larger than 256 MiB", true},
      {"(echo '['; yes 0, | head -n 22000000; echo 0])", "/dev/stdin",
       "/dev/stdin: expected an object, got an array", true},
  };
  for (const auto& c : cases) {
    if (c.heavy && !kCanLimitMemory) {
      continue;
    }
    SCOPED_TRACE(c.input + " " + c.scene);
    ExpectOneLine(bounded(c.input, "sample " + c.scene + " 0.5,0.5", 1 << 20), c.phrase);
  }
}

// Before, running out of memory in the parser ended the process (abort,
// exit 134) where other steps said "internal error" (exit 1).
TEST_F(HostileCommands, RunningOutOfMemoryWhileLoadingIsOneLine) {
  if (!kCanLimitMemory) {
    GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
  }
  std::string knots = R"({"position": 0.5, "color": [0.1, 0.2, 0.3]})";
  for (int i = 0; i < 18; ++i) {  // 2^18 knots, 11 MB
    knots = Cat({knots, ", ", knots});
  }
  write("knots.json",
        Scene(ColourChannel("v"),
              Cat({R"({"ref": "v", "type": 1063482, "parameters": [{"id": 6504, "type": "gradient",
                   "value": {"knots": [)",
                   knots, "]}}]}"})));
  ExpectOneLine(bounded("", "sample '" + path("knots.json") + "' 0.5,0.5", 60000),
                path("knots.json") + ": out of memory");
  EXPECT_EQ(bounded("", "sample '" + path("knots.json") + "' 0.5,0.5", 1 << 20).exitCode, 0);
}

// Before, the last of two keys won: a second "materials" emptied the scene.
TEST_F(HostileCommands, ADuplicateKeyNamesItsPlace) {
  write("twice.json", Cat({R"({"format": "vapora-scene", "version": 1,
    "renderSettings": [{"parameters": [{"id": 6006, "type": "float", "value": 1.0, "value": 2.0}]}]})"}));
  ExpectOneLine(host("sample '" + path("twice.json") + "' 0.5,0.5"),
                path("twice.json") + ": renderSettings[0].parameters[0]: duplicate key 'value'");
}

// Text from the input reaches the terminal escaped: a key that would colour
// it and start a line of its own, in the place a duplicate names, and a
// language with a line end.
TEST_F(HostileCommands, InputTextInAnErrorLineIsEscaped) {
  write(
      "keys.json",
      R"({"format": "vapora-scene", "version": 1, "x": {"\u001b[31mRED\u001b[0m\nFAKE LINE": {"a": 1, "a": 2}}})");
  ExpectOneLine(host("scene '" + path("keys.json") + "' -o " + quoted("out.json")),
                R"(keys.json: x.\x1b[31mRED\x1b[0m\x0aFAKE LINE: duplicate key 'a')");
  const vapora_test::CommandResult r =
      host("render --language \"$(printf 'de-DE\\n\\233\\377')\" -o " + quoted("x.png"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(vapora_test::Lines(r.err).size(), 1u) << r.err;
  EXPECT_THAT(r.err, HasSubstr(R"(--language de-DE\x0a\x9b\xff: )"));
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

// An image the memory cannot hold is one line, not an internal error.
TEST_F(HostileCommands, AnImageTooLargeForTheMemoryIsOneLine) {
  if (!kCanLimitMemory) {
    GTEST_SKIP() << "the build's address space cannot be limited";
  }
  const auto r =
      bounded("", "render -q --size 16384 --format exr -o " + quoted("big.exr"), 2000000);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "vapora-host: error: out of memory for an image of 16384x16384 (3072 MiB)\n");
  EXPECT_FALSE(fs::exists(path("big.exr")));
}

// The file form keeps a node of any type; the host makes three and says
// where a scene asks for another.
TEST_F(HostileCommands, AShaderTypeTheHostCannotMakeIsRefusedWhereItStands) {
  write("odd.json", Scene(ColourChannel("v"), Cat({kVapora, R"(, {"ref": "odd", "type": 42})"})));
  ExpectOneLine(
      host("sample '" + path("odd.json") + "' 0.5,0.5"),
      path("odd.json") + ": materials[0].shaders[1].type: cannot create shader 'odd' of type 42");
}

// Before, the system's loader mapped a truncated library and the process
// died of SIGBUS on its first page past the end (exit 135, no message).
TEST_F(HostileCommands, PluginFilesThatAreNoUsableLibraryAreRefused) {
  const fs::path plugin = fs::path(VAPORA_TEST_PLUGIN_DIR);
  const fs::path library = plugin / "vapora.so";
  const std::string bytes = vapora_test::ReadFile(library);
  ASSERT_GT(bytes.size(), 20000u);
  const auto patched = [&bytes](std::size_t at, std::initializer_list<unsigned char> with) {
    std::string copy = bytes;
    for (const unsigned char c : with) {
      copy[at++] = static_cast<char>(c);
    }
    return copy;
  };
  // e_machine: x86-64 62, arm64 183.
  const bool onX86 = static_cast<unsigned char>(bytes[18]) == 62;
  const unsigned char otherMachine = onX86 ? 183 : 62;
  const std::string otherMachineLine =
      onX86 ? "built for arm64, not x86-64" : "built for x86-64, not arm64";
  const struct {
    std::string name;
    std::string content;
    std::string phrase;
  } cases[] = {
      {"first-1000", bytes.substr(0, 1000), "truncated"},
      {"first-4096", bytes.substr(0, 4096), "truncated"},
      {"first-20000", bytes.substr(0, 20000), "truncated"},
      {"other-machine", patched(18, {otherMachine, 0}), otherMachineLine},
      {"executable", patched(16, {2, 0}), "an executable"},
      {"32-bit", patched(4, {1}), "a 32-bit library"},
      {"text", "not a library at all\n", "no library header"},
      {"empty", "", "an empty file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    fs::copy(plugin / "res", folder / "res", fs::copy_options::recursive);
    std::ofstream(folder / "vapora.so", std::ios::binary) << c.content;
    const auto r = host("--plugin '" + folder.string() + "' info");
    ExpectOneLine(r, "not a plug-in library: " + (folder / "vapora.so").string() + ": " + c.phrase);
  }
}

}  // namespace
}  // namespace hostile
