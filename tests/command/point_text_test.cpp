// Reading a list of points: the quick reading of plain lines agrees with the
// command line's reading, and neither the blocks a text is read in nor the
// threads that read them change a point or an error.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "command/command_error.h"
#include "command/point_list.h"
#include "platform/worker_pool.h"
#include "scene/cli_values.h"

namespace {

using vh::cli::UvPoint;
using vh::command::PointReading;

struct Read {
  std::vector<UvPoint> points;
  std::string error;  // "" when the text was read
};

Read ReadText(const std::string& text, const PointReading& reading = {}) {
  Read read;
  try {
    vh::command::ReadPointText(text, "list", read.points, reading);
  } catch (const vh::command::CommandError& e) {
    read.error = e.what();
  }
  return read;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePoints(const std::vector<UvPoint>& a, const std::vector<UvPoint>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i].u, b[i].u) || !SameBits(a[i].v, b[i].v) || !SameBits(a[i].w, b[i].w)) {
      return false;
    }
  }
  return true;
}

// Each line alone gives what the command line's reading gives for the
// point written on it (without blanks around it and its comment): the same
// bits, or the same reason.
TEST(PointText, EveryLineReadsAsTheCommandLineReadsItsPoint) {
  const struct {
    const char* line;
    const char* point;  // nullptr: the line holds none
  } cases[] = {
      {"0.5,0.5", "0.5,0.5"},
      {"  -0.25,1.5,2\r", "-0.25,1.5,2"},
      {"\t.5,-.5 # a note", ".5,-.5"},
      {"0.5,0.5#note", "0.5,0.5"},
      {"1e-6,0.999999,1E+3", "1e-6,0.999999,1E+3"},
      {"4.9e-324,-0", "4.9e-324,-0"},                              // the least subnormal; -0
      {"2.2250738585072011e-308,0", "2.2250738585072011e-308,0"},  // rounds at the edge
      {"0.1000000000000000055511151231257827021181583404541015625,7",
       "0.1000000000000000055511151231257827021181583404541015625,7"},
      {"9007199254740993,0", "9007199254740993,0"},  // halfway between two doubles
      {"+0.5,0.5", "+0.5,0.5"},
      {"inf,-inf,nan", "inf,-inf,nan"},
      {"1e400,0", "1e400,0"},
      {"1e-400,0", "1e-400,0"},
      {"0x1p3,0", "0x1p3,0"},
      {"1e,0", "1e,0"},
      {"1.5.3,0", "1.5.3,0"},
      {"0.5 ,0.5", "0.5 ,0.5"},
      {"0.5, 0.5", "0.5, 0.5"},
      {"- 1,0", "- 1,0"},
      {"0.5;0.5", "0.5;0.5"},
      {"0.5", "0.5"},
      {"0.5,", "0.5,"},
      {",0.5", ",0.5"},
      {"1,2,3,4", "1,2,3,4"},
      {"1,2,3 4", "1,2,3 4"},
      {"0.5,0.5 x", "0.5,0.5 x"},
      {"0.5#,0.5", "0.5"},
      {"0.5,0.5\v", "0.5,0.5\v"},
      {"", nullptr},
      {" \t\r", nullptr},
      {"# only a note", nullptr},
  };
  for (const auto& c : cases) {
    const Read read = ReadText(c.line);
    if (c.point == nullptr) {
      EXPECT_EQ(read.error, "") << c.line;
      EXPECT_TRUE(read.points.empty()) << c.line;
      continue;
    }
    std::string reason;
    const std::optional<UvPoint> expected = vh::cli::ParseUvPoint(c.point, reason);
    if (!expected) {
      EXPECT_EQ(read.error, "list, line 1: " + reason) << c.line;
      EXPECT_TRUE(read.points.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(read.error, "") << c.line;
    EXPECT_TRUE(SamePoints(read.points, {*expected})) << c.line;
  }
}

// A long list of every kind of line: numbers in their shortest text (so that
// each reads back to the double it was made from), blanks, notes, CRLF.
struct List {
  std::string text;
  std::vector<UvPoint> points;
};

List MakeList(std::size_t lines, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  List list;
  const auto number = [&](double value) {
    char text[32];
    list.text.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  };
  for (std::size_t i = 0; i < lines; ++i) {
    switch (random() % 8) {
      case 0:
        list.text += i % 2 == 0 ? "# a note\n" : "\n";
        continue;
      case 1:
        list.text += "  ";
        break;
      default:
        break;
    }
    const UvPoint p{coordinate(random), coordinate(random), random() % 2 ? coordinate(random) : 0};
    number(p.u);
    list.text += ',';
    number(p.v);
    if (p.w != 0.0) {
      list.text += ',';
      number(p.w);
    }
    list.text += random() % 3 == 0 ? " # seen\r\n" : "\n";
    list.points.push_back(p);
  }
  return list;
}

// `line` put in at the first line that starts at or after `at`.
std::string WithLine(std::string text, std::size_t at, const std::string& line) {
  text.insert(text.find('\n', at) + 1, line);
  return text;
}

// The quick reading counts on a whole line in one block and on each thread
// starting at a line: cuts anywhere (blocks of the least size and others) on
// up to four threads give the points and the first error of one thread
// reading the text whole.
TEST(PointText, NoBlockSizeOrThreadCountChangesWhatIsRead) {
  List list = MakeList(40000, 7);  // about 1.5 MB: several threads a block
  ASSERT_GT(list.text.size(), std::size_t{1} << 20);
  std::string bad = WithLine(list.text, list.text.size() / 3, "0.5;0.5\n");  // first of three
  bad = WithLine(bad, bad.size() / 2, "nan,\n") + "0.5,0.5,0.5,0.5";
  std::string tooLong(5000, '1');
  tooLong.push_back('\n');
  const std::string longLine = WithLine(list.text, list.text.size() / 2, tooLong);

  vh::platform::WorkerPool one(1);
  vh::platform::WorkerPool four(4);
  const Read whole = ReadText(list.text, {nullptr, std::size_t{1} << 30});
  ASSERT_EQ(whole.error, "");
  EXPECT_TRUE(SamePoints(whole.points, list.points));
  const Read wholeBad = ReadText(bad, {nullptr, std::size_t{1} << 30});
  EXPECT_EQ(wholeBad.error.rfind("list, line ", 0), 0u) << wholeBad.error;
  EXPECT_NE(wholeBad.error.find(": expected a point U,V or U,V,W, got '0.5;0.5' (and 2 more bad "
                                "lines)"),
            std::string::npos)
      << wholeBad.error;
  const Read wholeLong = ReadText(longLine, {nullptr, std::size_t{1} << 30});
  EXPECT_NE(wholeLong.error.find(": longer than 4096 bytes"), std::string::npos);

  for (vh::platform::WorkerPool* pool :
       {static_cast<vh::platform::WorkerPool*>(nullptr), &one, &four}) {
    for (const std::size_t blockBytes :
         {std::size_t{0}, std::size_t{4097}, std::size_t{70001}, std::size_t{1} << 20}) {
      const PointReading reading{pool, blockBytes};
      const std::string how = "block " + std::to_string(blockBytes) + ", " +
                              std::to_string(pool != nullptr ? pool->most() : 0) + " threads";
      const Read read = ReadText(list.text, reading);
      EXPECT_EQ(read.error, "") << how;
      EXPECT_TRUE(SamePoints(read.points, list.points)) << how;
      EXPECT_EQ(ReadText(bad, reading).error, wholeBad.error) << how;
      EXPECT_EQ(ReadText(longLine, reading).error, wholeLong.error) << how;
    }
  }
}

// The points go after those the list is given.
TEST(PointText, PointsAreAppendedToThoseBefore) {
  std::vector<UvPoint> points{{1.0, 2.0, 3.0}};
  vh::command::ReadPointText("0.25,0.5\n", "list", points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].w, 3.0);
  EXPECT_EQ(points[1].v, 0.5);
}

}  // namespace
