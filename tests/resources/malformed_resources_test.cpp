// Every fault stops the load with one line naming the file and line.
#include <gtest/gtest.h>

#include <string>

#include "resources/resource_fixture.h"

namespace vh::res::test {
namespace {

using ResourceFormat = ResourceFolderFixture;

const char* const kResFile = "description/xt.res";

// Loads the fixture's folder unchanged. The tests that break one file rely on this passing,
// because only then does their error come from the file they changed.
TEST_F(ResourceFormat, WellFormedFolderLoadsEveryPart) {
  const auto folder = load();
  ASSERT_TRUE(folder) << error_;
  EXPECT_EQ(folder->symbols.at("T_B"), 2);  // an entry without value follows the previous one
  // 20000 is the value of IDS_T. 20001 is also a defined symbol, the entry that follows IDS_T in
  // the enum, but the table has no string for it, so the lookup gives nullopt.
  EXPECT_EQ(folder->string(20000), "Test");
  EXPECT_EQ(folder->string(20001), std::nullopt);

  const Description* d = folder->findDescription("Xt");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->label, "T \"quoted\" \\");
  // The group counts as a parameter of its own next to T_A, T_B and T_MODE. The two cycle items do
  // not; they live in the cycle of T_MODE.
  ASSERT_EQ(d->params.size(), 4u);
  EXPECT_EQ(d->params[0].kind, ParamKind::Group);
  // Zero means the top level. Parameters inside a group carry the id of that group, as T_A does
  // below with 100.
  EXPECT_EQ(d->params[0].groupId, 0);
  EXPECT_EQ(d->params[0].attributes.at("DEFAULT"), "1");

  const DescParam* a = d->find(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, ParamKind::Float);
  EXPECT_EQ(a->groupId, 100);
  EXPECT_EQ(a->label, "A");
  const std::map<std::string, std::string> attributes{
      {"MIN", "-0.5"}, {"MAX", "1"}, {"UNIT", "DEGREE"}, {"ANIM", "OFF"}};
  // Comparing the whole map also shows that nothing is added: STEP was not written, so it is
  // absent. Values stay text as written, so MIN is "-0.5" and not a number.
  EXPECT_EQ(a->attributes, attributes);
  // HIDDEN is a flag without a value. It is stored with an empty string, so its presence is what
  // counts.
  EXPECT_EQ(d->find(2)->attributes.at("HIDDEN"), "");

  const DescParam* mode = d->find(10);
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->cycle.size(), 2u);
  // The items keep the order of the CYCLE block. T_MODE_Y has the value 1, which is also the id of
  // T_A; that is no clash, since item values and parameter ids are checked apart.
  EXPECT_EQ(mode->cycle[1].value, 1);
  EXPECT_EQ(mode->cycle[1].symbol, "T_MODE_Y");
  EXPECT_EQ(mode->cycle[1].label, "Y");
}

// A description takes the host's shader base and preview in, at the place of
// each INCLUDE, and fills the base's group by naming it again.
TEST_F(ResourceFormat, IncludesBringTheHostsBasesAndTheirLabels) {
  write(kResFile,
        "CONTAINER Xt\n"
        "{\n"
        "  NAME Xt;\n"
        "  INCLUDE Mpreview;\n"
        "  INCLUDE Xbase;\n"
        "  GROUP ID_SHADERPROPERTIES\n"
        "  {\n"
        "    GROUP T_GROUP { REAL T_A { } LONG T_MODE { CYCLE { T_MODE_X; T_MODE_Y; } } }\n"
        "  }\n"
        "  BOOL T_B { }\n"
        "}\n");
  const auto folder = load("de-DE");
  ASSERT_TRUE(folder) << error_;
  const Description& d = *folder->findDescription("Xt");
  // Two entries come from the bases and four from the file itself. Opening ID_SHADERPROPERTIES
  // again adds no seventh entry: it stays at the place of its INCLUDE, still marked as coming from
  // Xbase, and takes T_GROUP in.
  ASSERT_EQ(d.params.size(), 6u);
  const auto symbolAt = [&d](std::size_t i) { return d.params[i].symbol; };
  EXPECT_EQ(symbolAt(0), "ID_MATERIAL_PREVIEW");
  EXPECT_EQ(symbolAt(1), "ID_SHADERPROPERTIES");
  EXPECT_EQ(symbolAt(2), "T_GROUP");
  EXPECT_EQ(symbolAt(3), "T_A");
  EXPECT_EQ(symbolAt(4), "T_MODE");
  EXPECT_EQ(symbolAt(5), "T_B");
  EXPECT_EQ(d.params[0].includedFrom, "Mpreview");
  EXPECT_EQ(d.params[1].includedFrom, "Xbase");
  EXPECT_EQ(d.params[2].includedFrom, "");
  // The base's own labels, in the folder's language (de-DE falls back to the
  // plug-in's en-US tables, the host speaks German itself).
  EXPECT_EQ(d.params[0].label, "Preview");
  EXPECT_EQ(d.params[1].label, "Shader");
  EXPECT_EQ(d.params[1].attributes.at("DEFAULT"), "1");
  EXPECT_EQ(d.find(100)->groupId, folder->symbols.at("ID_SHADERPROPERTIES"));
  EXPECT_EQ(d.find(1)->groupId, 100);
  // T_B stands after the closing brace of the shader group, so it is back at the top level.
  EXPECT_EQ(d.find(2)->groupId, 0);
  EXPECT_EQ(d.find(1)->label, "A");

  // Until now there was no strings_de-DE folder, which is why the first load gave English labels.
  // Writing this one file creates the folder, and the next load takes the base's labels in German
  // although no German xt.str exists.
  write("strings_de-DE/c4d_strings.str", "STRINGTABLE { IDS_T \"Test DE\"; }");
  const auto german = load("de-DE");
  ASSERT_TRUE(german) << error_;
  EXPECT_EQ(german->findDescription("Xt")->params[0].label, "Vorschau");

  // The base labels its own: the description's table may not.
  write("strings_en-US/description/xt.str", "STRINGTABLE Xt {\n ID_SHADERPROPERTIES \"x\";\n}");
  // The default language is en-US again, and the description with the two includes is still in
  // place. The key is a known symbol used by that description, so only its origin in Xbase makes
  // the table fail.
  EXPECT_FALSE(load());
  EXPECT_EQ(error_, pathOf("strings_en-US/description/xt.str") +
                        ":2: ID_SHADERPROPERTIES is labelled by the included description Xbase");
}

// One broken file and the exact message it must give. The content is a std::string because it may
// hold zero bytes: BinaryGarbage passes the length 20 (15 bytes up to the line break, then 5
// more), where a plain literal would end at the zero byte.
struct MalformedCase {
  const char* what;
  const char* file;
  std::string content;
  const char* error;               // after the path of the file reported
  const char* reported = nullptr;  // when not the file written
};

// GoogleTest finds this function by the argument's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.what;
}

class MalformedFile : public ResourceFolderFixture,
                      public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFile, FailsWithOneLineNamingFileAndLine) {
  const MalformedCase& c = GetParam();
  write(c.file, c.content);
  EXPECT_FALSE(load());
  EXPECT_EQ(error_, pathOf(c.reported ? c.reported : c.file) + c.error);
}

const char* const kRes = kResFile;
const char* const kStr = "strings_en-US/description/xt.str";
const char* const kGlobalStr = "strings_en-US/c4d_strings.str";
const char* const kSymbols = "c4d_symbols.h";

const MalformedCase kMalformed[] = {
    // Descriptions.
    {"UnknownSymbol", kRes, "CONTAINER Xt {\n REAL T_NOPE { }\n}", ":2: unknown symbol T_NOPE"},
    {"IncludeOfUnknownDescription", kRes, "CONTAINER Xt {\n INCLUDE Obase;\n}",
     ":2: unknown description Obase to include"},
    {"IncludeTwice", kRes, "CONTAINER Xt {\n INCLUDE Xbase;\n INCLUDE Xbase;\n}",
     ":3: Xbase is included twice"},
    {"IncludeInsideAGroup", kRes, "CONTAINER Xt {\n GROUP T_GROUP {\n INCLUDE Xbase; }\n}",
     ":3: unknown keyword INCLUDE"},
    {"ParameterOnAnIncludedId", kRes,
     "CONTAINER Xt {\n INCLUDE Xbase;\n BOOL ID_SHADERPROPERTIES { }\n}",
     ":3: id 700 of ID_SHADERPROPERTIES is already used by ID_SHADERPROPERTIES"},
    {"IncludeAfterItsIds", kRes,
     "CONTAINER Xt {\n GROUP ID_SHADERPROPERTIES { }\n INCLUDE Xbase;\n}",
     ":3: id 700 of ID_SHADERPROPERTIES in Xbase is already used by ID_SHADERPROPERTIES"},
    {"IdSharedByTwoSymbols", kRes, "CONTAINER Xt {\n REAL T_A { }\n BOOL T_MODE_Y { }\n}",
     ":3: id 1 of T_MODE_Y is already used by T_A"},
    {"UnclosedGroup", kRes, "CONTAINER Xt\n{\n  GROUP T_GROUP\n  {\n    REAL T_A { }\n",
     ":4: '{' of GROUP T_GROUP is never closed"},
    {"UnclosedParameter", kRes, "CONTAINER Xt {\n REAL T_A { MIN 0;",
     ":2: '{' of REAL T_A is never closed"},
    {"UnknownKeyword", kRes, "CONTAINER Xt {\n FLOAT T_A { }\n}", ":2: unknown keyword FLOAT"},
    {"GroupAttributeAtTop", kRes, "CONTAINER Xt {\n DEFAULT 1;\n}", ":2: unknown keyword DEFAULT"},
    {"UnknownAttribute", kRes, "CONTAINER Xt {\n REAL T_A { MINIMUM 0; }\n}",
     ":2: unknown attribute MINIMUM"},
    {"AttributeOfOtherKind", kRes, "CONTAINER Xt {\n BOOL T_B { MIN 0; }\n}",
     ":2: MIN does not apply to BOOL"},
    {"CycleOnReal", kRes, "CONTAINER Xt {\n REAL T_A { CYCLE { T_MODE_X; } }\n}",
     ":2: CYCLE does not apply to REAL"},
    {"CycleItemsWithOneValue", kRes,
     "CONTAINER Xt {\n LONG T_MODE { CYCLE { T_MODE_Y;\n T_A; } }\n}",
     ":3: cycle item T_A has the value 1 of T_MODE_Y"},
    {"MinAboveMax", kRes, "CONTAINER Xt {\n REAL T_A { MIN 2; MAX 1; }\n}",
     ":2: MIN of T_A is greater than its MAX"},
    {"FractionalLimitOfLong", kRes, "CONTAINER Xt {\n LONG T_MODE { MIN 0.5; }\n}",
     ":2: bad value for MIN: number 0.5 (expected a number)"},
    {"UnknownUnit", kRes, "CONTAINER Xt {\n REAL T_A { UNIT DEGREES; }\n}",
     ":2: bad value for UNIT: DEGREES (expected one of DEGREE, PERCENT, METER)"},
    {"AttributeTwice", kRes, "CONTAINER Xt {\n REAL T_A { STEP 1; STEP 2; }\n}",
     ":2: STEP given twice"},
    {"MissingSemicolon", kRes, "CONTAINER Xt {\n REAL T_A { STEP 0.1 }\n}",
     ":2: expected ';' after STEP, found '}'"},
    {"ContainerNotMatchingFile", kRes, "CONTAINER Xother { }",
     ":1: description Xother must be in the file xother.res"},
    {"TextAfterContainer", kRes, "CONTAINER Xt { }\n}", ":2: unexpected '}' after the CONTAINER"},
    {"BinaryGarbage", kRes, std::string("CONTAINER Xt {\n\0\x01\xff }", 20),
     ":2: unexpected byte 0x00"},
    // String tables.
    {"UnterminatedString", kStr, "STRINGTABLE Xt {\n T_A \"A;\n}", ":2: unterminated string"},
    {"UnknownStringKey", kStr, "STRINGTABLE Xt {\n T_NOPE \"x\";\n}", ":2: unknown symbol T_NOPE"},
    {"KeyOfOtherTable", kStr, "STRINGTABLE Xt {\n IDS_T \"x\";\n}",
     ":2: IDS_T is not part of description Xt"},
    {"KeyTwice", kStr, "STRINGTABLE Xt {\n T_A \"a\";\n T_A \"b\";\n}", ":3: T_A has two strings"},
    {"UnknownEscape", kStr, "STRINGTABLE Xt {\n T_A \"a\\n\";\n}",
     ":2: unknown escape in string (only \\\" and \\\\ are allowed)"},
    {"InvalidUtf8", kStr, "STRINGTABLE Xt {\n T_A \"\xC3\x28\";\n}",
     ":2: string is not valid UTF-8"},
    {"OtherTableName", kStr, "STRINGTABLE xq { }", ":1: string table is named xq, expected Xt"},
    {"UnclosedTable", kStr, "STRINGTABLE Xt {\n T_A \"a\";\n",
     ":1: '{' of STRINGTABLE is never closed"},
    {"GlobalUnknownSymbol", kGlobalStr, "STRINGTABLE {\n T_NOPE \"x\";\n}",
     ":2: unknown symbol T_NOPE"},
    {"GlobalIdTwice", kGlobalStr, "STRINGTABLE {\n T_A \"a\";\n T_MODE_Y \"b\";\n}",
     ":3: string id 1 of T_MODE_Y is already given by T_A"},
    // Symbol headers.
    {"HostSymbolTaken", kSymbols, "enum { IDS_T = 20000,\n ID_SHADERPROPERTIES = 5 };",
     ":2: symbol ID_SHADERPROPERTIES is defined twice"},
    {"SymbolInTwoHeaders", kSymbols, "enum { IDS_T = 20000, T_A = 5 };",
     ":4: symbol T_A is defined twice", "description/xt.h"},
    {"ValueOutOfRange", kSymbols, "enum {\n IDS_T = 2147483648 };",
     ":2: value of IDS_T is not a 32-bit integer: number 2147483648"},
    {"NextValueOutOfRange", kSymbols, "enum { IDS_T = 20000, X = 2147483647,\n Y };",
     ":2: value of Y is past the 32-bit range"},
    {"UnterminatedComment", kSymbols, "/* no end\nenum { IDS_T = 20000 };",
     ":1: unterminated comment"},
    {"DefineWithValue", kSymbols, "#define IDS_T 5\n", ":1: unexpected number 5 after #define"},
    {"IncludeDirective", kSymbols, "#include <x.h>\n", ":1: unsupported directive #include"},
    {"GuardNeverClosed", kSymbols, "#ifndef A\n#define A\nenum { IDS_T = 20000 };\n",
     ":1: #ifndef A is never closed"},
    {"UnclosedEnum", kSymbols, "enum { IDS_T = 20000,", ":1: '{' of enum is never closed"},
    {"ElfHeader", kSymbols,
     "\x7f"
     "ELF\x02\x01",
     ":1: unexpected byte 0x7F"},
};

// The case name becomes part of the test name, so each must be unique and consist of letters,
// digits or underscores; GoogleTest rejects other names.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ResourceFormat, MissingPiecesAreNamed) {
  struct Case {
    const char* removed;
    std::string error;
  };
  // These paths are built before the loop calls SetUp again. They stay right because root_ depends
  // only on the process and the test name, so each call rebuilds the folder at the same place.
  const Case cases[] = {
      {"c4d_symbols.h", pathOf("c4d_symbols.h") + ": missing file"},
      {"description/xt.h", pathOf("description/xt.h") + ": missing file (the symbols of xt.res)"},
      {"strings_en-US", pathOf("strings_en-US") + ": missing folder"},
      {"strings_en-US/description/xt.str",
       pathOf("strings_en-US/description/xt.str") + ": missing file"},
      {"", root_.string() + ": resource folder not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    // Puts back what the previous round removed, so that each case lacks only its own piece.
    SetUp();
    // remove_all takes files and folders alike. The empty name in the last case leaves the path at
    // the root itself, so the whole resource folder goes.
    std::filesystem::remove_all(root_ / c.removed);
    EXPECT_FALSE(load());
    EXPECT_EQ(error_, c.error);
  }
}

TEST_F(ResourceFormat, MissingStringsFallBack) {
  // A label without a string shows its symbol.
  write("strings_en-US/description/xt.str", "STRINGTABLE Xt { T_B \"B\"; }");
  // A language folder lacking a file takes the en-US one.
  write("strings_de-DE/c4d_strings.str", "STRINGTABLE { IDS_T \"Test DE\"; }");
  // Two fallbacks meet here. strings_de-DE has only the global table, so xt.str is read from
  // en-US; and that table has only T_B, so the other labels show their symbols.
  const auto folder = load("de-DE");
  ASSERT_TRUE(folder) << error_;
  EXPECT_EQ(folder->language, "de-DE");
  EXPECT_EQ(folder->string(20000), "Test DE");
  const Description& d = *folder->findDescription("Xt");
  // The table has no entry for the container either, so the description is labelled with its own
  // name.
  EXPECT_EQ(d.label, "Xt");
  EXPECT_EQ(d.find(1)->label, "T_A");
  EXPECT_EQ(d.find(2)->label, "B");
  EXPECT_EQ(d.find(10)->cycle[0].label, "T_MODE_X");
}

TEST_F(ResourceFormat, LanguageCannotLeaveTheFolder) {
  EXPECT_FALSE(load("../strings_en-US"));
  // The message names the resource folder and repeats the language as it was passed, not a path
  // built from it.
  EXPECT_EQ(error_, root_.string() + ": invalid language name '../strings_en-US'");
}

TEST_F(ResourceFormat, HostileSizesAreRefused) {
  // One byte over the limit is the smallest size that must be refused. The expected message spells
  // the limit out, so it has to change along with kMaxFileBytes.
  write(kRes, std::string(kMaxFileBytes + 1, ' '));
  EXPECT_FALSE(load());
  EXPECT_EQ(error_, pathOf(kRes) + ": file too large (limit 1048576 bytes)");

  // Nesting is bounded before it can exhaust the stack.
  std::string header = "enum {";
  std::string res = "CONTAINER Xt {\n";
  // G0 to G199 get the ids 1000 to 1199, so no id clashes before the depth does. The T_ symbols
  // appended below count on from 1200; they must exist because the string table still uses them as
  // keys.
  for (int i = 0; i < 200; ++i) {
    header += " G" + std::to_string(i) + " = " + std::to_string(1000 + i) + ",";
    res += "GROUP G" + std::to_string(i) + " {\n";
  }
  write("description/xt.h", header + " T_A, T_B, T_MODE, T_MODE_X, T_MODE_Y, T_GROUP };");
  write(kRes, res);
  EXPECT_FALSE(load());
  EXPECT_EQ(error_, pathOf(kRes) + ":" + std::to_string(kMaxGroupDepth + 2) +
                        ": groups nested deeper than " + std::to_string(kMaxGroupDepth));
}

}  // namespace
}  // namespace vh::res::test
