/*
 * Builds a full table of edit distances between a word and each candidate, ignoring ASCII letter
 * case, and keeps the nearest candidate within a limit that grows with the word's length.
 * DidYouMean turns that result into a suffix for a message, or into nothing.
 */
#include "command/closest_match.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace vh::command {

namespace {

using platform::AsciiLower;

// Optimal string alignment distance: Levenshtein plus swaps of neighbours.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap of neighbours costs one edit where two changes would cost two: "sacle" against
      // "scale" comes to 1.
      if (i > 1 && j > 1 && AsciiLower(a[i - 1]) == AsciiLower(b[j - 2]) &&
          AsciiLower(a[i - 2]) == AsciiLower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> ClosestMatch(std::string_view word,
                                        const std::vector<std::string>& candidates) {
  // Words of up to 2 characters allow no edit, 3 to 6 allow one, longer ones two.
  const std::size_t allowed = word.size() < 3 ? 0 : word.size() < 7 ? 1 : 2;
  std::optional<std::string> best;
  // One past the limit, so the strict comparison below drops candidates too far away and keeps the
  // first of equals.
  std::size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  const std::optional<std::string> match = ClosestMatch(word, candidates);
  return match ? " (did you mean '" + *match + "'?)" : "";
}

}  // namespace vh::command
