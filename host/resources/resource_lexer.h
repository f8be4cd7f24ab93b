// Tokens shared by the resource formats: C-like identifiers, numbers,
// double-quoted UTF-8 strings and single-character punctuation, with C and
// C++ comments skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "resources/source_file.h"

namespace vh::res {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // as written; a string's decoded content
  int line = 1;
};

// Reads tokens one at a time, so that a fault is reported where it is met
// first, whether the lexer or the parser finds it. After the text it answers
// End tokens; it fails at a byte that no format accepts.
class Lexer {
 public:
  explicit Lexer(const SourceFile& file);
  Token next();

 private:
  bool skipSpaceAndComments();
  char peek(std::size_t ahead) const;
  Token readNumber();
  Token readString();

  const SourceFile& file_;
  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// How a token reads in an error message, e.g. "'}'" or "end of file".
std::string DescribeToken(const Token& token);

}  // namespace vh::res
