/*
 * Builds the host's own descriptions from string literals with the same parsers that read a
 * plug-in's files. The symbols come first, out of the headers, because parsing a description turns
 * each parameter's symbol into its number. Each description is then parsed and labelled from the
 * string table of the chosen language.
 */
#include "resources/base_descriptions.h"

#include "resources/description_parser.h"
#include "resources/string_table.h"
#include "resources/symbol_header.h"

namespace vh::res {
namespace {

// The files as the host ships them, each named after its description in
// lower case.
struct BaseFiles {
  const char* name;  // the description, as an INCLUDE names it
  const char* header;
  const char* description;
  const char* englishStrings;
  const char* germanStrings;
};

const BaseFiles kBases[] = {
    {"Mpreview",
     R"(#ifndef MPREVIEW_H
#define MPREVIEW_H
enum {
  ID_MATERIAL_PREVIEW = 600,
  MATERIAL_PREVIEW = 601,
};
#endif
)",
     R"(CONTAINER Mpreview
{
  NAME Mpreview;
  GROUP ID_MATERIAL_PREVIEW
  {
    DEFAULT 1;
  }
}
)",
     R"(STRINGTABLE Mpreview
{
  Mpreview "Preview";
  ID_MATERIAL_PREVIEW "Preview";
}
)",
     R"(STRINGTABLE Mpreview
{
  Mpreview "Vorschau";
  ID_MATERIAL_PREVIEW "Vorschau";
}
)"},
    {"Xbase",
     R"(#ifndef XBASE_H
#define XBASE_H
enum {
  ID_SHADERPROPERTIES = 700,
  SHADER_MIPOFFSET = 701,
  SHADER_MIPSCALE = 702,
  SHADER_PRIVATE_DISABLECOLORMANAGEMENT = 703,
};
#endif
)",
     R"(CONTAINER Xbase
{
  NAME Xbase;
  GROUP ID_SHADERPROPERTIES
  {
    DEFAULT 1;
  }
}
)",
     R"(STRINGTABLE Xbase
{
  Xbase "Shader";
  ID_SHADERPROPERTIES "Shader";
}
)",
     R"(STRINGTABLE Xbase
{
  Xbase "Shader";
  ID_SHADERPROPERTIES "Shader";
}
)"},
};

std::string HostFile(const std::string& relative) {
  // The path is only a label for the literal's text; nothing here opens it.
  return "<host resources>/" + relative;
}

std::string Stem(const BaseFiles& base) {
  std::string stem = base.name;
  for (char& c : stem) {
    // Folds ASCII letters only, whatever the locale, just as ParseDescription folds the CONTAINER
    // name it compares with this stem: Xbase gives xbase.
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return stem;
}

}  // namespace

std::map<std::string, std::int32_t> HostBaseSymbols() {
  std::map<std::string, std::int32_t> symbols;
  for (const BaseFiles& base : kBases) {
    // Both headers add to one map, which ends up with 600 and 601 from Mpreview and 700 to 703
    // from Xbase.
    ParseSymbolHeader(SourceFile{HostFile("description/" + Stem(base) + ".h"), base.header},
                      symbols);
  }
  return symbols;
}

std::map<std::string, Description> HostBaseDescriptions(
    const std::string& language, const std::map<std::string, std::int32_t>& symbols) {
  // The match is exact, so de alone gets the English strings.
  const bool german = language == "de-DE";
  const std::string strings = german ? "strings_de-DE/" : "strings_en-US/";
  std::map<std::string, Description> descriptions;
  for (const BaseFiles& base : kBases) {
    const std::string stem = Stem(base);
    // No includes are passed, so an INCLUDE inside a base would fail as an unknown description.
    ParsedDescription parsed = ParseDescription(
        SourceFile{HostFile("description/" + stem + ".res"), base.description}, stem, symbols, {});
    LabelDescription(parsed, symbols,
                     SourceFile{HostFile(strings + "description/" + stem + ".str"),
                                german ? base.germanStrings : base.englishStrings});
    // Keyed by the name with its capitals, not by the stem, since INCLUDE looks it up exactly as
    // written.
    descriptions.emplace(base.name, std::move(parsed.description));
  }
  return descriptions;
}

BaseDescriptions HostBaseDescriptions(const std::string& language) {
  BaseDescriptions bases;
  bases.symbols = HostBaseSymbols();
  bases.descriptions = HostBaseDescriptions(language, bases.symbols);
  return bases;
}

}  // namespace vh::res
