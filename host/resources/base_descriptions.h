// The host's own descriptions that a plug-in's description may INCLUDE:
// Xbase, the base of every shader (its group ID_SHADERPROPERTIES holds a
// shader's parameters), and Mpreview, the material preview. Built into the
// host, with their symbols and their strings in every language it speaks.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "resources/resource_folder.h"

namespace vh::res {

struct BaseDescriptions {
  std::map<std::string, std::int32_t> symbols;      // from the bases' headers
  std::map<std::string, Description> descriptions;  // by name, labelled
};

// The symbols of the bases' headers.
std::map<std::string, std::int32_t> HostBaseSymbols();

// The bases labelled in language (en-US for a language they lack), read with
// symbols, which must hold HostBaseSymbols().
std::map<std::string, Description> HostBaseDescriptions(
    const std::string& language, const std::map<std::string, std::int32_t>& symbols);

// The symbols and the descriptions together.
BaseDescriptions HostBaseDescriptions(const std::string& language);

}  // namespace vh::res
