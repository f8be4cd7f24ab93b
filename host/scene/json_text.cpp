/*
 * Turns JSON values into laid-out text and into short wording for error messages. For layout, Emit
 * asks Inline at each value whether it can stay on one line. If so, EmitInline writes it whole;
 * otherwise Emit puts each member on its own line and recurses two spaces deeper. The text is
 * appended to one string handed down through the recursion.
 */
#include "scene/json_text.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/message_text.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxQuoted = 64;

std::string Scalar(const Json& j) {
  // Invalid UTF-8 comes out as U+FFFD; the library's default handler would throw instead.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool HoldsOnlyScalars(const Json& j) {
  for (const auto& item : j) {
    if (item.is_structured()) {
      return false;
    }
  }
  return true;
}

// One line when nothing inside needs lines of its own.
bool Inline(const Json& j) {
  if (!j.is_structured()) {
    return true;
  }
  for (const auto& item : j) {
    // An array of scalars may sit inside, an object may not, even an empty one: {"a": [1, 2]}
    // stays on one line, [{"b": 1}] is broken up.
    if (item.is_structured() && !(item.is_array() && HoldsOnlyScalars(item))) {
      return false;
    }
  }
  return true;
}

void EmitInline(const Json& j, std::string& out) {
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& item : j.items()) {
      out += first ? "" : ", ";
      first = false;
      // Wrapping the key as a JSON string gets it quoted and escaped.
      out += Scalar(Json(item.key())) + ": ";
      EmitInline(item.value(), out);
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < j.size(); ++i) {
      out += i == 0 ? "" : ", ";
      EmitInline(j[i], out);
    }
    out += ']';
  } else {
    out += Scalar(j);
  }
}

// The first line gets no indent, since the caller may already have written a key before it.
void Emit(const Json& j, int indent, std::string& out) {
  if (Inline(j)) {
    EmitInline(j, out);
    return;
  }
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  const bool object = j.is_object();
  out += object ? "{\n" : "[\n";
  std::size_t i = 0;
  for (const auto& item : j.items()) {
    out += inner;
    if (object) {
      out += Scalar(Json(item.key())) + ": ";
    }
    Emit(item.value(), indent + 2, out);
    out += ++i < j.size() ? ",\n" : "\n";
  }
  out += std::string(static_cast<std::size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

const char* KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

std::string QuoteForMessage(const std::string& text) {
  return platform::QuotedForMessage(text, kMaxQuoted);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

std::string PrettyJson(const Json& document) {
  std::string out;
  Emit(document, 0, out);
  out += '\n';
  return out;
}

// With indent 4, members start at column 6 and the closing bracket at 4; no newline follows.
void AppendPrettyJson(const Json& value, int indent, std::string& out) {
  Emit(value, indent, out);
}

}  // namespace vh::scene
