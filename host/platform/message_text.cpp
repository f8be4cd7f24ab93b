/*
 * Turns arbitrary bytes into text fit for one line of a message. Escape walks the input one
 * character at a time: CharacterBytes measures it, IsControl judges it, and AppendEscaped writes
 * out what may not pass as it is. The two public functions differ only in the limit, the quotes
 * and the mark for a cut.
 */
#include "platform/message_text.h"

#include <cstdint>

namespace vh::platform {

namespace {

// The length of the valid UTF-8 character at text[at] (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t CharacterBytes(std::string_view text, std::size_t at) {
  // char may be signed, so bytes are made unsigned before they are compared with values such as
  // 0xc2.
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  std::uint32_t code = 0;
  // Leads 0xc0 and 0xc1 could only begin overlong forms, and those above 0xf4 only codes past
  // U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, minimum = 0x80, code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, minimum = 0x800, code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, minimum = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: c3 a9 gives 3, then (3 << 6) | 0x29 = 0xe9.
    code = (code << 6) | (byte(at + i) & 0x3fu);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  // The lead alone does not settle it: e0 80 80 decodes to 0, below 0x800, and ed a0 80 to the
  // surrogate 0xd800.
  return code < minimum || code > 0x10ffff || surrogate ? 0 : length;
}

bool IsControl(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (length == 1) {
    return lead < 0x20 || lead == 0x7f;
  }
  // U+0080 to U+009F, the C1 controls (CSI among them).
  return length == 2 && lead == 0xc2 && static_cast<std::uint8_t>(text[at + 1]) < 0xa0;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
}

// Escapes text into out, up to maxBytes of it; true when all of it fitted.
bool Escape(std::string_view text, std::size_t maxBytes, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterBytes(text, at);
    // An invalid byte is taken alone, so a valid character right after it is still recognised.
    const std::size_t taken = length == 0 ? 1 : length;
    // The limit counts input bytes, not output, where an escaped byte takes four.
    if (at + taken > maxBytes) {
      return false;
    }
    if (length == 0 || IsControl(text, at, length)) {
      AppendEscaped(out, text.substr(at, taken));
    } else {
      out.append(text.substr(at, length));
    }
    at += taken;
  }
  return true;
}

}  // namespace

std::string EscapedForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The limit is the whole text, so nothing is cut and the result needs no check.
  Escape(text, text.size(), out);
  return out;
}

std::string QuotedForMessage(std::string_view text, std::size_t maxBytes) {
  std::string out = "'";
  if (!Escape(text, maxBytes, out)) {
    out += "...";
  }
  return out + "'";
}

}  // namespace vh::platform
