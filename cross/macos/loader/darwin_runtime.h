// Linux stand-ins for what a macOS bundle imports from the system's
// libSystem and libc++: the C library's and the maths library's own
// functions where the two systems agree, and small replacements where they
// do not (libc++'s std::string in Apple's arm64 layout, __sincos_stret).
#pragma once

#include <string_view>

namespace vh::macho {

// The stand-in for `symbol` (its Mach-O name) of the dylib `library`, or
// nullptr when the loader has none.
const void* DarwinStandIn(std::string_view library, std::string_view symbol);

}  // namespace vh::macho
