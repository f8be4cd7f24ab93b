/*
 * Keeps the vocabulary of description files in two tables, one of parameter kinds and one of
 * attribute rules, and searches them word by word. The description parser tries a word as a kind
 * first and as an attribute second, then checks the value against the rule it got. Matching is
 * exact, so keywords must be in capitals.
 */
#include "resources/description_attributes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vh::res {
namespace {

using K = ParamKind;

constexpr std::array<std::pair<std::string_view, ParamKind>, 8> kKeywords{{
    {"GROUP", K::Group},
    {"BOOL", K::Bool},
    {"LONG", K::Int32},
    {"REAL", K::Float},
    {"GRADIENT", K::Gradient},
    {"BUTTON", K::Button},
    {"STRING", K::String},
    {"LINK", K::Link},
}};

const std::vector<AttributeRule>& Rules() {
  const std::vector<ParamKind> numeric{K::Int32, K::Float};
  const std::vector<ParamKind> all{K::Group,    K::Bool,   K::Int32,  K::Float,
                                   K::Gradient, K::Button, K::String, K::Link};
  // Leaves out groups and buttons, so ANIM is refused on both.
  const std::vector<ParamKind> valued{K::Bool, K::Int32, K::Float, K::Gradient, K::String, K::Link};
  // Built once, on the first call, and constant from then on, so FindAttributeRule can hand out
  // pointers into it. The two trailing numbers are an inclusive range, read for Integer rules
  // alone: COLUMNS takes 1 and 64 but not 0 or 65.
  static const std::vector<AttributeRule> rules{
      {"MIN", AttributeValue::Number, numeric, {}},
      {"MAX", AttributeValue::Number, numeric, {}},
      {"STEP", AttributeValue::Number, numeric, {}},
      {"MINSLIDER", AttributeValue::Number, numeric, {}},
      {"MAXSLIDER", AttributeValue::Number, numeric, {}},
      {"UNIT", AttributeValue::Word, {K::Float}, {"DEGREE", "PERCENT", "METER"}},
      {"CUSTOMGUI", AttributeValue::Word, numeric, {"REALSLIDER", "LONGSLIDER"}},
      {"ANIM", AttributeValue::Word, valued, {"ON", "OFF", "MIX"}},
      {"HIDDEN", AttributeValue::Flag, all, {}},
      {"DEFAULT", AttributeValue::Integer, {K::Group}, {}, 0, 1},
      {"COLUMNS", AttributeValue::Integer, {K::Group}, {}, 1, 64},
  };
  return rules;
}

}  // namespace

bool AttributeRule::appliesTo(ParamKind kind) const {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

const AttributeRule* FindAttributeRule(std::string_view name) {
  for (const AttributeRule& rule : Rules()) {
    if (rule.name == name) {
      return &rule;
    }
  }
  return nullptr;
}

std::optional<ParamKind> KindFromKeyword(std::string_view keyword) {
  for (const auto& [word, kind] : kKeywords) {
    if (word == keyword) {
      return kind;
    }
  }
  return std::nullopt;
}

std::string_view KindKeyword(ParamKind kind) {
  for (const auto& [word, k] : kKeywords) {
    if (k == kind) {
      return word;
    }
  }
  // Reached only by a kind that has no entry in kKeywords; an error message can still be built
  // from it.
  return "?";
}

}  // namespace vh::res
