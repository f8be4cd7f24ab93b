// The keywords of description files: parameter kinds and the attributes each
// kind accepts. One table, so the parser and its error messages agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "resources/resource_folder.h"

namespace vh::res {

enum class AttributeValue {
  Number,   // a real, or an integer for LONG
  Integer,  // within [minimum, maximum]
  Word,     // one of words
  Flag,     // no value
};

struct AttributeRule {
  std::string_view name;
  AttributeValue value;
  std::vector<ParamKind> kinds;  // the kinds that accept it
  std::vector<std::string_view> words;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;

  bool appliesTo(ParamKind kind) const;
};

// Nullptr for a word that is no attribute.
const AttributeRule* FindAttributeRule(std::string_view name);

std::optional<ParamKind> KindFromKeyword(std::string_view keyword);
std::string_view KindKeyword(ParamKind kind);

}  // namespace vh::res
