// The points of `sample --points FILE`: one U,V[,W] a line, as on the command
// line; blank lines and everything from a '#' on are skipped. The whole list
// is read before any point is sampled, so that a bad line refuses the input
// before anything is printed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "scene/cli_values.h"

namespace vh::command {

// Longer lines and more points than these are refused: an endless stream
// cannot take the machine's memory.
inline constexpr std::size_t kMostPointLineBytes = 4096;
inline constexpr std::size_t kMostPoints = 50'000'000;

// The points of `text` appended to `points`; `shownName` goes into the
// errors. A CommandError names the first bad line by number (and how many
// more there are).
class PointListReader {
 public:
  PointListReader(std::string shownName, std::vector<vh::cli::UvPoint>& points);
  // Any cut of the text into pieces gives the same points.
  void feed(std::string_view piece);
  // The last line, which need not end with a line break; then the verdict.
  void finish();

 private:
  void line(std::string_view text);

  std::string shownName_;
  std::vector<vh::cli::UvPoint>& points_;
  std::string partial_;  // a line cut by the end of a piece
  std::size_t lineNumber_ = 0;
  std::size_t firstBadLine_ = 0;
  std::string firstError_;
  std::size_t badLines_ = 0;
};

// Reads `name` ("-": standard input) to its end.
std::vector<vh::cli::UvPoint> ReadPointList(const std::string& name);

}  // namespace vh::command
