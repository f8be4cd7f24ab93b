// Tokens shared by the resource formats: C-like identifiers, numbers,
// double-quoted UTF-8 strings and single-character punctuation, with C and
// C++ comments skipped.
#pragma once

#include <string>
#include <vector>

#include "resources/source_file.h"

namespace vh::res {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // as written; a string's decoded content
  int line = 1;
};

// The whole file as tokens, ending with one End token. Fails at the first
// byte that no format accepts.
std::vector<Token> Tokenize(const SourceFile& file);

// How a token reads in an error message, e.g. "'}'" or "end of file".
std::string DescribeToken(const Token& token);

}  // namespace vh::res
