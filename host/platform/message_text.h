// Text from the input (a file's keys and values, a name or word on the
// command line) as it may appear in a message for a terminal or a log: a
// control character (C0, DEL or C1: newlines, escape sequences) or a byte
// that is not UTF-8 becomes \xNN, so that a message stays one line that
// shows what it says; valid UTF-8 stays as it is. Every error line goes
// through here on its way out, and the texts it quotes too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vh::platform {

std::string EscapedForMessage(std::string_view text);

// 'text', escaped, cut after maxBytes of the text (never inside a character)
// with "..." to show the cut.
std::string QuotedForMessage(std::string_view text, std::size_t maxBytes);

}  // namespace vh::platform
