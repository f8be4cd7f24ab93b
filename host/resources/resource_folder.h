// A plug-in's resource folder as the host reads it: symbol headers, the
// descriptions and the string tables of one language. Parsing only: the host
// core turns descriptions into description containers for the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vh::res {

// Limits that keep hostile input cheap: a longer file or deeper group
// nesting fails the load instead of exhausting memory or the stack.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
inline constexpr int kMaxGroupDepth = 16;

// What a description parameter is, as its keyword in the .res file says.
enum class ParamKind { Group, Bool, Int32, Float, Gradient, Button, String, Link };

struct CycleItem {
  std::int32_t value = 0;
  std::string symbol;
  std::string label;
};

struct DescParam {
  ParamKind kind = ParamKind::Float;
  std::int32_t id = 0;
  std::string symbol;        // e.g. "VAPORA_SCALE"
  std::string label;         // from the string table; the symbol when none is given
  std::int32_t groupId = 0;  // id of the enclosing group, 0 at the top
  // Attributes as written, e.g. MIN, MAX, STEP, UNIT ("DEGREE", "PERCENT",
  // "METER"), MINSLIDER, MAXSLIDER, CUSTOMGUI, ANIM ("OFF"), a group's
  // DEFAULT and COLUMNS; flags such as HIDDEN map to "".
  std::map<std::string, std::string> attributes;
  std::vector<CycleItem> cycle;  // Int32 drop-down items, in order
  std::string includedFrom;      // the included description it comes from, empty for its own
};

struct Description {
  std::string name;               // e.g. "XVapora"
  std::string label;              // the description's own string, e.g. "Vapora"
  std::vector<DescParam> params;  // groups and parameters in file order
  const DescParam* find(std::int32_t id) const;
};

struct ResourceFolder {
  std::filesystem::path root;
  std::string language;                             // the string-table language that was loaded
  std::map<std::string, std::int32_t> symbols;      // from every symbol header
  std::map<std::int32_t, std::string> strings;      // c4d_strings.str, by id
  std::map<std::string, Description> descriptions;  // by name, e.g. "XVapora"

  const Description* findDescription(const std::string& name) const;
  std::optional<std::string> string(std::int32_t id) const;
};

// Loads a resource folder. language picks strings_<language>/ and falls back
// to strings_en-US/. On failure the result is empty and error holds one line
// naming the file, its line and what is wrong.
std::optional<ResourceFolder> LoadResourceFolder(const std::filesystem::path& root,
                                                 const std::string& language, std::string& error);

}  // namespace vh::res
