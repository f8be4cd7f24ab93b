// Walks a file's tokens for the recursive-descent parsers, with the
// "expected X, found Y" errors they all share.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "resources/resource_lexer.h"

namespace vh::res {

class TokenCursor {
 public:
  explicit TokenCursor(const SourceFile& file);

  const SourceFile& file() const { return file_; }
  const Token& peek() const;
  // The End token repeats: a parser can never run past it. References to
  // tokens taken stay valid while the cursor lives.
  const Token& next();

  bool atPunct(char c) const;
  bool atEnd() const { return peek().kind == TokenKind::End; }

  // context completes the message, e.g. "after MIN" or "to open GROUP X".
  const Token& expectPunct(char c, std::string_view context);
  const Token& expectIdentifier(std::string_view what);
  const Token& expectString(std::string_view context);
  // Inside a block opened by open: End means the block was never closed.
  void failIfUnclosed(const Token& open, std::string_view block) const;

  [[noreturn]] void fail(const Token& at, const std::string& what) const;

 private:
  const SourceFile& file_;
  mutable Lexer lexer_;
  mutable std::deque<Token> tokens_;  // a deque keeps references through growth
  std::size_t pos_ = 0;
};

std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<double> ParseReal(std::string_view text);

}  // namespace vh::res
