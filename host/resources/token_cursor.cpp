/*
 * Gives the parsers a one-token view over the lexer and keeps the tokens already read, so that
 * references to them stay usable in later error messages. Tokens are fetched when first looked at,
 * which keeps lexer and parser faults in file order. The strict number parsers at the end check
 * the spelling that the lexer left open.
 */
#include "resources/token_cursor.h"

#include <charconv>
#include <cmath>

namespace vh::res {

TokenCursor::TokenCursor(const SourceFile& file) : file_(file), lexer_(file) {}

const Token& TokenCursor::peek() const {
  // pos_ equal to the size means the current token has not been read yet. Fetching it changes only
  // the mutable members, so looking ahead can be const.
  if (pos_ == tokens_.size()) {
    tokens_.push_back(lexer_.next());
  }
  return tokens_[pos_];
}

const Token& TokenCursor::next() {
  const Token& token = peek();
  // pos_ stays on the End token, so later calls return it again without asking the lexer.
  if (token.kind != TokenKind::End) {
    ++pos_;
  }
  return token;
}

bool TokenCursor::atPunct(char c) const {
  return peek().kind == TokenKind::Punct && peek().text[0] == c;
}

const Token& TokenCursor::expectPunct(char c, std::string_view context) {
  if (!atPunct(c)) {
    fail(peek(), std::string("expected '") + c + "' " + std::string(context) + ", found " +
                     DescribeToken(peek()));
  }
  return next();
}

const Token& TokenCursor::expectIdentifier(std::string_view what) {
  if (peek().kind != TokenKind::Identifier) {
    fail(peek(), "expected " + std::string(what) + ", found " + DescribeToken(peek()));
  }
  return next();
}

const Token& TokenCursor::expectString(std::string_view context) {
  if (peek().kind != TokenKind::String) {
    fail(peek(), "expected a string " + std::string(context) + ", found " + DescribeToken(peek()));
  }
  return next();
}

void TokenCursor::failIfUnclosed(const Token& open, std::string_view block) const {
  if (atEnd()) {
    fail(open, "'{' of " + std::string(block) + " is never closed");
  }
}

void TokenCursor::fail(const Token& at, const std::string& what) const {
  FailAt(file_, at.line, what);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The length test leaves a bare "0x" to the decimal path, where it fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars accepts a minus itself, so without the text[0] test "--5" would be read as 5.
  if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // The range is tested after the sign is applied, so -2147483648 passes while 2147483648 does
  // not.
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<double> ParseReal(std::string_view text) {
  // from_chars refuses a leading '+', so it is dropped here. "+-5" keeps its plus and is therefore
  // refused.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which isfinite turns away.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace vh::res
