/*
 * Cuts a resource file's text into tokens, one per next() call. Each call first skips blanks and
 * comments, then picks the kind of token from the next character, with at most one more character
 * of lookahead. No token spans a line break, so line_ changes only in the skipping code. A fault
 * throws through FailAt with a line number, so the caller never receives a partial token.
 */
#include "resources/resource_lexer.h"

#include <cstdio>
#include <string_view>

namespace vh::res {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}
bool IsPunct(char c) {
  return c == '{' || c == '}' || c == ';' || c == '=' || c == ',' || c == '#';
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    // Smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, so it is
    // refused as overlong.
    unsigned minimum = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      minimum = 0x10000;
    } else {
      return false;
    }
    // Must precede the loop below, which reads s[i + k] without a bounds check of its own.
    if (s.size() - i < length) {
      return false;
    }
    // The shift leaves the lead byte's payload bits: for three bytes the mask is 0x0F, so E2 82 AC
    // starts as 2 and ends as 0x20AC.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string ByteName(char c) {
  char buffer[8];
  // Without the cast, a signed char such as E9 would be widened to a negative int and print as
  // FFFFFFE9.
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(c));
  return buffer;
}

}  // namespace

Lexer::Lexer(const SourceFile& file) : file_(file), s_(file.text) {
  // A byte order mark is what some editors write first.
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
    pos_ = 3;
  }
}

// Answers true with pos_ on a token's first character, false once the text is used up.
bool Lexer::skipSpaceAndComments() {
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '/' && peek(1) == '/') {
      // Stops on the line break rather than past it, so that the first branch counts the line.
      while (pos_ < s_.size() && s_[pos_] != '\n') {
        ++pos_;
      }
    } else if (c == '/' && peek(1) == '*') {
      // The comment may run over many lines; an unterminated one is reported where it opens.
      const int start = line_;
      pos_ += 2;
      while (pos_ < s_.size() && !(s_[pos_] == '*' && peek(1) == '/')) {
        line_ += s_[pos_] == '\n' ? 1 : 0;
        ++pos_;
      }
      if (pos_ >= s_.size()) {
        FailAt(file_, start, "unterminated comment");
      }
      pos_ += 2;
    } else {
      return true;
    }
  }
  return false;
}

char Lexer::peek(std::size_t ahead) const {
  // Past the end this gives '\0', which matches none of the characters callers test for, so they
  // need no bounds check.
  return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
}

Token Lexer::next() {
  if (!skipSpaceAndComments()) {
    return Token{TokenKind::End, {}, line_};
  }
  const char c = s_[pos_];
  if (IsIdentStart(c)) {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && IsIdentChar(s_[pos_])) {
      ++pos_;
    }
    return Token{TokenKind::Identifier, std::string(s_.substr(start, pos_ - start)), line_};
  }
  // A sign belongs to the number only when a digit or a point follows. A lone '-' falls through to
  // the unexpected character error.
  const bool signedNumber = (c == '-' || c == '+') && (IsDigit(peek(1)) || peek(1) == '.');
  if (IsDigit(c) || signedNumber || (c == '.' && IsDigit(peek(1)))) {
    return readNumber();
  }
  if (c == '"') {
    return readString();
  }
  if (IsPunct(c)) {
    ++pos_;
    return Token{TokenKind::Punct, std::string(1, c), line_};
  }
  if (c >= 0x21 && c <= 0x7E) {
    FailAt(file_, line_, std::string("unexpected character '") + c + "'");
  }
  FailAt(file_, line_, "unexpected byte " + ByteName(c));
}

// Loose on purpose: the parser that knows the expected type checks it.
Token Lexer::readNumber() {
  // The first character was already judged by next(). Taking it here also ensures that s_[pos_ -
  // 1] exists in the loop.
  const std::size_t start = pos_++;
  while (pos_ < s_.size()) {
    const char ch = s_[pos_];
    const char before = s_[pos_ - 1];
    // Keeps "1e-5" as one token, while "1-5" becomes "1" and "-5".
    const bool exponentSign = (ch == '-' || ch == '+') && (before == 'e' || before == 'E');
    if (!IsIdentChar(ch) && ch != '.' && !exponentSign) {
      break;
    }
    ++pos_;
  }
  return Token{TokenKind::Number, std::string(s_.substr(start, pos_ - start)), line_};
}

Token Lexer::readString() {
  Token token{TokenKind::String, {}, line_};
  ++pos_;
  while (true) {
    // A string may not cross lines, so a forgotten quote is reported on its own line instead of
    // swallowing the text after it.
    if (pos_ >= s_.size() || s_[pos_] == '\n') {
      FailAt(file_, token.line, "unterminated string");
    }
    const char c = s_[pos_++];
    if (c == '"') {
      break;
    }
    if (c == '\\') {
      // pos_ is already past the backslash. If the text ends here, peek gives '\0' and the escape
      // is refused.
      const char escaped = peek(0);
      if (escaped != '"' && escaped != '\\') {
        FailAt(file_, line_, "unknown escape in string (only \\\" and \\\\ are allowed)");
      }
      token.text += escaped;
      ++pos_;
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      FailAt(file_, line_, "control byte " + ByteName(c) + " in string");
    } else {
      token.text += c;
    }
  }
  if (!IsValidUtf8(token.text)) {
    FailAt(file_, token.line, "string is not valid UTF-8");
  }
  return token;
}

std::string DescribeToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::Identifier:
      return token.text;
    case TokenKind::Number:
      return "number " + token.text;
    case TokenKind::String:
      return "a string";
    case TokenKind::Punct:
      return "'" + token.text + "'";
    case TokenKind::End:
      break;
  }
  return "end of file";
}

}  // namespace vh::res
