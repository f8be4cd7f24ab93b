// Description files (description/*.res): the parameters of one node type,
// their groups, attributes and drop-down items. Labels come later, from the
// string tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "resources/resource_folder.h"
#include "resources/source_file.h"

namespace vh::res {

struct ParsedDescription {
  Description description;  // every label still empty
  std::string nameSymbol;   // the NAME entry, the key of the description's own string
};

// fileStem: the description's file name without extension, which must be
// the lower-case CONTAINER name so that its string table can be found.
// includes: the descriptions an INCLUDE may name, already labelled.
ParsedDescription ParseDescription(const SourceFile& file, const std::string& fileStem,
                                   const std::map<std::string, std::int32_t>& symbols,
                                   const std::map<std::string, Description>& includes);

// Labels the description from its string table, which is named after the
// description. A symbol without a string shows as itself; the included
// parameters keep the labels of the description they come from.
void LabelDescription(ParsedDescription& parsed, const std::map<std::string, std::int32_t>& symbols,
                      const SourceFile& table);

}  // namespace vh::res
