// Symbol headers (c4d_symbols.h, description/*.h): C enums that give
// resource symbols their integer values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "resources/source_file.h"

namespace vh::res {

// Adds every enum entry of file to symbols; a name defined twice fails.
void ParseSymbolHeader(const SourceFile& file, std::map<std::string, std::int32_t>& symbols);

}  // namespace vh::res
