// Every cut and every damaged byte of a well-formed file either parses or
// fails with one line: no crash, no hang, no stray exception.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "resources/description_parser.h"
#include "resources/string_table.h"
#include "resources/symbol_header.h"

namespace vh::res {
namespace {

// Small, but with every construct of each format.
const char kHeader[] =
    "#ifndef X_H\n#define X_H\n// c\n"
    "enum E {\n  A = 1, /* c */\n  B,\n  M = -0x10,\n  G = 9000,\n};\n"
    "#endif\n";
// Inside GB the text nests a group G and, in that, a parameter with a CYCLE, so cuts and stray
// braces strike at several depths. A, B, G, M, G2 and GB must all be in the symbol map the test
// passes in.
const char kDescription[] =
    "CONTAINER Xd\n{\n  NAME Xd;\n  INCLUDE Xb;\n  GROUP GB { GROUP G\n  {\n    DEFAULT 1; COLUMNS "
    "2;\n"
    "    REAL A { MIN -1.5e1; MAX 10; STEP 0.01; UNIT DEGREE; ANIM OFF; HIDDEN; }\n"
    "    LONG B { CYCLE { A; M; } }\n    GROUP M { BUTTON G2 { } }\n  }\n} }\n";
// The first value holds an escaped quote, a two-byte UTF-8 character and an escaped backslash, so
// some cuts fall inside an escape or between the two bytes of one character.
const char kStrings[] = "STRINGTABLE Xd\n{\n  A \"\\\"\xC3\xA4\\\\\";\n  B \"b\";\n}\n";

using Parse = std::function<void(const SourceFile&)>;

// A normal return passes too, since some damage leaves a valid text. Searching with rfind from
// position 0 can only match at the start, so the message has to begin with the name given to
// SourceFile.
void ExpectCleanOutcome(const Parse& parse, const std::string& text, const std::string& how) {
  try {
    parse(SourceFile{"f", text});
  } catch (const ResourceFailure& failure) {
    const std::string line = failure.what();
    EXPECT_EQ(line.rfind("f:", 0), 0u) << how << ": " << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << how << ": " << line;
  } catch (const std::exception& e) {
    ADD_FAILURE() << how << ": stray exception " << e.what();
  }
}

void Damage(const Parse& parse, const std::string& text) {
  const char replacements[] = {'\0', '{', '}', '"', ';', '\xff', '\n'};
  // The bound is inclusive: the cuts run from the empty text up to the whole one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    ExpectCleanOutcome(parse, text.substr(0, i), "cut at " + std::to_string(i));
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const char c : replacements) {
      // A fresh copy for each replacement keeps the damage to a single byte.
      std::string damaged = text;
      damaged[i] = c;
      ExpectCleanOutcome(parse, damaged, "byte " + std::to_string(i));
    }
  }
}

TEST(DamagedInput, EveryFormatFailsCleanly) {
  // GB has id 6 here and in the base below, so the description opens the included group again
  // instead of clashing with it.
  std::map<std::string, std::int32_t> symbols{{"A", 1}, {"B", 2},  {"M", 3},
                                              {"G", 4}, {"G2", 5}, {"GB", 6}};
  // A base to include, with the group the description opens again.
  Description base;
  base.name = "Xb";
  base.params.push_back(DescParam{ParamKind::Group, 6, "GB", "Base", 0, {}, {}, {}});
  const std::map<std::string, Description> includes{{"Xb", base}};
  const auto parse = [&](const SourceFile& f) { ParseDescription(f, "xd", symbols, includes); };
  ExpectCleanOutcome(parse, kDescription, "intact");
  Damage(
      [](const SourceFile& f) {
        // The map starts empty for each parse. Symbols left by an earlier run would make the next
        // one fail as defined twice and hide what the damage does.
        std::map<std::string, std::int32_t> s;
        ParseSymbolHeader(f, s);
      },
      kHeader);
  Damage(parse, kDescription);
  Damage(
      [](const SourceFile& f) { ParseStringTable(f, "Xd", [](auto&) { return std::string(); }); },
      kStrings);
}

}  // namespace
}  // namespace vh::res
