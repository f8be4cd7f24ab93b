// Reading a JSON document under limits, in one pass over the text: nesting
// depth, duplicate keys and the memory the document takes are checked while
// it is built, so a hostile text is refused as soon as it breaks a limit and
// never costs more than linear time. Comments are allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vh::scene {

struct JsonLimits {
  int maxDepth = 100;               // containers inside each other
  std::size_t memoryBudget = 0;     // bytes the built document may take
  std::uint64_t maxInputBytes = 0;  // bytes of text read from a file
  bool rootMustBeObject = false;    // any other root is only checked, not built
};

// One line on failure, without the document's name:
//   "not JSON: parse error at line 1, column 2: ..."
//   "nested deeper than 100 levels"
//   "materials[0].parameters[1]: duplicate key 'value'"
//   "takes more than 1024 MiB of memory"
//   "not JSON: a string longer than 1 MiB, at line 7" (or a number, or
//    "over 1 MiB without a string or number")
//   "expected an object, got an array"  (rootMustBeObject)
//   "out of memory"
// The last but one bounds what the JSON library keeps for its own error
// messages; no document worth reading has such a stretch.
std::optional<nlohmann::ordered_json> ParseJsonDocument(std::string_view text,
                                                        const JsonLimits& limits,
                                                        std::string& error);

// The same from an open file or pipe, read in chunks: never more than
// limits.maxInputBytes are read ("larger than 256 MiB"); a read failure is
// "cannot read: <reason>".
std::optional<nlohmann::ordered_json> ReadJsonDocument(std::FILE* file, const JsonLimits& limits,
                                                       std::string& error);

// Destroys a document without the heap: the JSON library's own destructor
// takes a work list as long as the largest container, which fails and ends
// the process when memory has run out.
void ReleaseJsonDocument(nlohmann::ordered_json& document) noexcept;

}  // namespace vh::scene
