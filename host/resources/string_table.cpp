/*
 * Parses one STRINGTABLE block, which must fill the whole file, into a map from symbol to text.
 * The cursor supplies tokens and throws at the first one that does not fit, while the caller's
 * checkKey decides which symbols may appear.
 */
#include "resources/string_table.h"

#include "resources/token_cursor.h"

namespace vh::res {

std::map<std::string, std::string> ParseStringTable(const SourceFile& file,
                                                    const std::optional<std::string>& name,
                                                    const StringKeyCheck& checkKey) {
  TokenCursor in(file);
  // This checks the token's kind but not its spelling, hence the comparison that follows.
  const Token& keyword = in.expectIdentifier("STRINGTABLE");
  if (keyword.text != "STRINGTABLE") {
    in.fail(keyword, "expected STRINGTABLE, found " + keyword.text);
  }
  if (name) {
    const Token& given = in.expectIdentifier("the table name " + *name);
    if (given.text != *name) {
      in.fail(given, "string table is named " + given.text + ", expected " + *name);
    }
  }
  const Token& open = in.expectPunct('{', "to open the STRINGTABLE");
  std::map<std::string, std::string> table;
  while (!in.atPunct('}')) {
    // Without this, a missing '}' would be reported at the end of the file as a missing symbol.
    in.failIfUnclosed(open, "STRINGTABLE");
    const Token& key = in.expectIdentifier("a symbol");
    if (const std::string problem = checkKey(key.text); !problem.empty()) {
      in.fail(key, problem);
    }
    const Token& text = in.expectString("after " + key.text);
    in.expectPunct(';', "after the string of " + key.text);
    // emplace keeps the first entry and answers false for a repeated key, so a duplicate fails
    // instead of being dropped silently.
    if (!table.emplace(key.text, text.text).second) {
      in.fail(key, key.text + " has two strings");
    }
  }
  in.next();
  if (!in.atEnd()) {
    in.fail(in.peek(), "unexpected " + DescribeToken(in.peek()) + " after the STRINGTABLE");
  }
  return table;
}

}  // namespace vh::res
