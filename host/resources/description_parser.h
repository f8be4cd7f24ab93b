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
ParsedDescription ParseDescription(const SourceFile& file, const std::string& fileStem,
                                   const std::map<std::string, std::int32_t>& symbols);

}  // namespace vh::res
