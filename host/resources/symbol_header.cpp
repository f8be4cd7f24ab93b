/*
 * Collects the entries of a header's enums into a symbol map shared with the caller. The top loop
 * looks at one token to choose between a preprocessor directive and an enum, and refuses other
 * input. Directives are checked for form but not evaluated: text between #ifndef and #endif is
 * parsed whatever the guard's name.
 */
#include "resources/symbol_header.h"

#include <vector>

#include "resources/token_cursor.h"

namespace vh::res {
namespace {

// Include guards and #pragma once are all a symbol header may use of the
// preprocessor; anything else would need a real one.
void ParseDirective(TokenCursor& in, std::vector<Token>& openGuards) {
  const Token& hash = in.next();
  const Token& directive = in.expectIdentifier("a directive after '#'");
  if (directive.line != hash.line) {
    in.fail(hash, "'#' without a directive");
  }
  // Follows the directive's final token, whose line the check at the end compares with the next
  // token.
  const Token* last = &directive;
  if (directive.text == "ifndef" || directive.text == "define") {
    last = &in.expectIdentifier("a name after #" + directive.text);
    if (last->line != directive.line) {
      in.fail(directive, "#" + directive.text + " without a name");
    }
    if (directive.text == "ifndef") {
      // Guards nest as a stack, so #endif closes the latest one. The token is kept for its line,
      // in case the guard is never closed.
      openGuards.push_back(*last);
    }
  } else if (directive.text == "endif") {
    if (openGuards.empty()) {
      in.fail(directive, "#endif without #ifndef");
    }
    openGuards.pop_back();
  } else if (directive.text == "pragma") {
    last = &in.next();
    if (last->text != "once" || last->line != directive.line) {
      in.fail(directive, "only #pragma once is supported");
    }
  } else {
    in.fail(directive, "unsupported directive #" + directive.text);
  }
  // Tokens carry no line breaks, so a directive's end is found by comparing line numbers. "#define
  // A 1" fails here, because the 1 is still on the directive's line.
  if (!in.atEnd() && in.peek().line == last->line) {
    in.fail(in.peek(), "unexpected " + DescribeToken(in.peek()) + " after #" + directive.text);
  }
}

void ParseEnum(TokenCursor& in, std::map<std::string, std::int32_t>& symbols) {
  in.next();  // enum
  if (in.peek().kind == TokenKind::Identifier) {
    in.next();  // the enum's own name carries no value
  }
  const Token open = in.expectPunct('{', "to open the enum");
  // Held in 64 bits so that the count can step past INT32_MAX without overflow. An entry without a
  // value after 2147483647 gets 2147483648 and is refused below. In { A, B = 5, C } the values are
  // 0, 5 and 6.
  std::int64_t nextValue = 0;
  while (!in.atPunct('}')) {
    in.failIfUnclosed(open, "enum");
    const Token& name = in.expectIdentifier("an enum entry name");
    std::int64_t value = nextValue;
    if (in.atPunct('=')) {
      in.next();
      const Token& number = in.next();
      const auto parsed = number.kind == TokenKind::Number ? ParseInt32(number.text) : std::nullopt;
      if (!parsed) {
        in.fail(number,
                "value of " + name.text + " is not a 32-bit integer: " + DescribeToken(number));
      }
      value = *parsed;
    }
    if (value > INT32_MAX) {
      in.fail(name, "value of " + name.text + " is past the 32-bit range");
    }
    // The map may already hold symbols from before this call, so a clash with those fails too,
    // even when the values agree.
    if (!symbols.emplace(name.text, static_cast<std::int32_t>(value)).second) {
      in.fail(name, "symbol " + name.text + " is defined twice");
    }
    nextValue = value + 1;
    // The comma is optional before '}', so both { A } and { A, } are accepted.
    if (!in.atPunct('}')) {
      in.failIfUnclosed(open, "enum");
      in.expectPunct(',', "after enum entry " + name.text);
    }
  }
  in.next();  // }
  in.expectPunct(';', "after the enum");
}

}  // namespace

// Entries added before a fault stay in symbols when the failure is thrown.
void ParseSymbolHeader(const SourceFile& file, std::map<std::string, std::int32_t>& symbols) {
  TokenCursor in(file);
  std::vector<Token> openGuards;
  while (!in.atEnd()) {
    if (in.atPunct('#')) {
      ParseDirective(in, openGuards);
    } else if (in.peek().kind == TokenKind::Identifier && in.peek().text == "enum") {
      ParseEnum(in, symbols);
    } else {
      in.fail(in.peek(), "expected an enum or an include guard, found " + DescribeToken(in.peek()));
    }
  }
  if (!openGuards.empty()) {
    in.fail(openGuards.back(), "#ifndef " + openGuards.back().text + " is never closed");
  }
}

}  // namespace vh::res
