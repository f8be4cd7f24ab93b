// String tables (strings_<language>/*.str): symbol "text" pairs of one
// language, either the folder's c4d_strings.str or a description's table.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "resources/source_file.h"

namespace vh::res {

// Answers an empty text for a key the table may hold, else what is wrong.
using StringKeyCheck = std::function<std::string(const std::string& key)>;

// name: the table's name after STRINGTABLE (a description's file name), or
// nullopt for c4d_strings.str, which has none. Returns key -> text.
std::map<std::string, std::string> ParseStringTable(const SourceFile& file,
                                                    const std::optional<std::string>& name,
                                                    const StringKeyCheck& checkKey);

}  // namespace vh::res
