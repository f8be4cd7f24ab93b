// `vapora-host sample` in bulk: points from a file or standard input, the
// exact shortest text, --echo and --json, and the refusals of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/host_command.h"

namespace {

using ::testing::HasSubstr;
using vapora_test::CommandResult;
using vapora_test::Lines;

class SamplePoints : public vapora_test::HostCommandTest {};

// Every word of the text read back as a double.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == ',')) {
      ++p;
    }
    if (p == end) {
      break;
    }
    double value = 0.0;
    const auto [next, ec] = std::from_chars(p, end, value);
    EXPECT_EQ(ec, std::errc()) << "at " << std::string(p, std::min<std::size_t>(20, end - p));
    values.push_back(value);
    p = next;
  }
  return values;
}

std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const char* const kPoints[] = {"0.5,0.5",   "0.1,0.2,0.3",   "0.45,0.5",
                               "-0.25,1.5", "0.999999,1e-6", "0.3,0.61,-0.4"};

// A file with comments, blank lines, spaces and CRLF gives the colours the
// command line gives, each the shortest text that reads back to its double.
TEST_F(SamplePoints, AFileGivesTheColoursOfTheCommandLineExactly) {
  std::string arguments;
  std::string file = "# points\n\n";
  for (const char* p : kPoints) {
    arguments += std::string(" ") + p;
    file += std::string("  ") + p + "   # note\r\n";
  }
  file.pop_back();  // the last line without its line break
  file.pop_back();
  write("points.txt", file);
  const CommandResult given = host("sample" + arguments);
  ASSERT_EQ(given.exitCode, 0) << given.err;
  const CommandResult listed = host("sample --points " + quoted("points.txt"));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, given.out);
  const CommandResult piped = shell("cat " + quoted("points.txt") + " | " +
                                    vapora_test::HostLine("sample 0.5,0.5 --points -"));
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, Lines(given.out)[0] + "\n" + given.out);

  const std::vector<double> colours = Numbers(given.out);
  ASSERT_EQ(colours.size(), 3 * std::size(kPoints));
  for (const double c : colours) {
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, c).ptr;
    EXPECT_THAT(given.out, HasSubstr(std::string(shortest, end))) << "not the shortest text";
  }

  // --echo puts each point, as U,V,W, before its colour; --json holds both.
  const CommandResult echoed = host("sample --echo --points " + quoted("points.txt"));
  ASSERT_EQ(echoed.exitCode, 0) << echoed.err;
  const std::vector<double> echo = Numbers(echoed.out);
  ASSERT_EQ(echo.size(), 6 * std::size(kPoints));
  EXPECT_EQ(Lines(echoed.out)[1], "0.1,0.2,0.3 0 0 0") << "the text of the points as given";
  const CommandResult json = host("sample --json --channel 0 --points " + quoted("points.txt"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document.at("channel"), 0);
  ASSERT_EQ(document.at("samples").size(), std::size(kPoints));
  for (std::size_t i = 0; i < std::size(kPoints); ++i) {
    const nlohmann::json& sample = document.at("samples")[i];
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(Bits(sample.at("point")[k].get<double>()), Bits(echo[6 * i + k])) << i;
      EXPECT_EQ(Bits(sample.at("colour")[k].get<double>()), Bits(colours[3 * i + k])) << i;
      EXPECT_EQ(Bits(echo[6 * i + 3 + k]), Bits(colours[3 * i + k])) << i;
    }
  }
}

// A list long enough to be read, sampled and printed by several threads in
// many pieces gives the text one thread gives, which for its first points is
// the text of the same points on the command line.
TEST_F(SamplePoints, ThreadsChangeNoValueAndNoText) {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> coordinate(-0.2, 1.2);
  std::string file;
  std::string arguments;
  for (int i = 0; i < 12000; ++i) {
    char text[80];
    char* end = std::to_chars(text, text + sizeof text, coordinate(random)).ptr;
    *end++ = ',';
    end = std::to_chars(end, text + sizeof text, coordinate(random)).ptr;
    if (i % 3 == 0) {
      *end++ = ',';
      end = std::to_chars(end, text + sizeof text, coordinate(random)).ptr;
    }
    file.append(text, end).push_back('\n');
    if (i < 2500) {  // more than a piece, within the shell's longest word
      arguments.append(" ").append(text, end);
    }
  }
  write("points.txt", file);
  const CommandResult given = host("sample --threads 1" + arguments);
  ASSERT_EQ(given.exitCode, 0) << given.err;
  for (const char* form : {"", " --echo", " --json"}) {
    const std::string listing = std::string("sample --points ") + quoted("points.txt") + form;
    const CommandResult one = host(listing + " --threads 1");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    if (*form == '\0') {
      EXPECT_EQ(one.out.substr(0, given.out.size()), given.out);
      EXPECT_EQ(Lines(one.out).size(), 12000u);
    }
    // Two threads pass the text through their few buffers more than once;
    // where the system gives fewer threads than asked, those there are
    // (or the calling thread alone) do all of it.
    for (const char* threads : {"", "VAPORA_THREAD_FAULT=0 ", "VAPORA_THREAD_FAULT=1 "}) {
      for (const char* asked : {" --threads 2", " --threads 4"}) {
        const CommandResult r = shell(threads + vapora_test::HostLine(listing + asked));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, one.out) << threads << form << asked;
      }
    }
  }
}

// JSON has no number for an infinity or NaN: they are the strings scene
// files use.
TEST_F(SamplePoints, JsonWritesValuesWithoutDigitsAsStrings) {
  const CommandResult r = host("sample --json nan,0.5 0.5,-inf");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json document = nlohmann::json::parse(r.out);
  EXPECT_EQ(document.at("samples")[0].at("point")[0], "nan");
  EXPECT_EQ(document.at("samples")[1].at("point")[1], "-inf");
  const CommandResult empty = shell(": | " + vapora_test::HostLine("sample --json --points -"));
  ASSERT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(nlohmann::json::parse(empty.out).at("samples").size(), 0u);
}

TEST_F(SamplePoints, BadInputIsRefusedWithItsLineBeforeAnythingIsPrinted) {
  write("bad.txt", "0.5,0.5\n\n# fine so far\n0.5;0.5\n1,2,3,4\n0.5,0.5\n");
  write("long.txt", "0.5,0.5\n" + std::string(5000, '1') + "\n");
  write("unended.txt", "0.5,0.5\n" + std::string(5000, ' '));
  const struct {
    std::string arguments;
    std::string error;
    int exitCode = 3;  // an input that cannot be used
  } cases[] = {
      {"sample --points " + quoted("bad.txt"),
       "'" + path("bad.txt") +
           "', line 4: expected a point U,V or U,V,W, got '0.5;0.5' (and 1 more bad line)"},
      {"sample --points " + quoted("long.txt"), "line 2: longer than 4096 bytes"},
      {"sample --points " + quoted("unended.txt"), "line 2: longer than 4096 bytes"},
      {"sample --points " + quoted("missing.txt"), "No such file or directory"},
      {"sample --points " + quoted("."), "cannot read"},
      {"sample - --points -", "the scene and --points cannot both come from standard input", 2},
      {"sample", "no point to sample", 2},
  };
  for (const auto& c : cases) {
    const CommandResult r = host(c.arguments + " < " + quoted("bad.txt"));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_THAT(r.err, HasSubstr(c.error)) << c.arguments;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
