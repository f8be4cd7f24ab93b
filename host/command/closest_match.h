// "Did you mean": the candidate a mistyped word most likely meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::command {

// Letter case aside, the candidate within one edit of word (two for longer
// words; an edit is a letter added, dropped, changed or two swapped), the
// nearest and first of equals; nothing when none is that close.
std::optional<std::string> ClosestMatch(std::string_view word,
                                        const std::vector<std::string>& candidates);

// " (did you mean 'X'?)", or "" without a close candidate.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace vh::command
