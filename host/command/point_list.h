// The points of `sample --points FILE`: one U,V[,W] a line, as on the command
// line; blank lines and everything from a '#' on are skipped. The whole list
// is read before any point is sampled, so that a bad line refuses the input
// before anything is printed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/worker_pool.h"
#include "scene/cli_values.h"

namespace vh::command {

// Longer lines and more points than these are refused: an endless stream
// cannot take the machine's memory.
inline constexpr std::size_t kMostPointLineBytes = 4096;
inline constexpr std::size_t kMostPoints = 50'000'000;

// How a list is read: the pool's threads read the lines of each block of
// the text at once (no pool: the calling thread alone); a block is at most
// `blockBytes` long.
struct PointReading {
  platform::WorkerPool* pool = nullptr;
  std::size_t blockBytes = std::size_t{8} << 20;
};

// Appends the points of `name` ("-": standard input), read to its end. A
// CommandError names the first bad line by number (and how many more there
// are); a line too long or a point too many stops the reading there.
void ReadPointList(const std::string& name, std::vector<vh::cli::UvPoint>& points,
                   const PointReading& reading = {});

// The same for a text in memory; `shownName` goes into the errors. Any block
// size and any number of threads give the same points and the same errors.
void ReadPointText(std::string_view text, const std::string& shownName,
                   std::vector<vh::cli::UvPoint>& points, const PointReading& reading = {});

}  // namespace vh::command
