// Text helpers shared by the scene reader and writer.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace vh::scene {

// A user's string for an error line: quoted, control characters escaped and
// long texts cut, so the message stays one readable line.
std::string QuoteForMessage(const std::string& text);

// What a value is, for an error line: "null", "a bool", "an integer", "a
// number", "a string", "an array", "an object".
const char* KindOf(const nlohmann::ordered_json& value);

// Line breaks replaced by spaces.
std::string OneLine(std::string text);

// Indented JSON in which containers holding no container except lists of
// scalars (a parameter entry, a knot) stay on one line, so a file reads one
// setting per line.
std::string PrettyJson(const nlohmann::ordered_json& document);
// The same for a value that stands indent spaces in, appended to out (no
// newline at the end).
void AppendPrettyJson(const nlohmann::ordered_json& value, int indent, std::string& out);

}  // namespace vh::scene
