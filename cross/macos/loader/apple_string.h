// libc++'s std::string in the layout Apple's arm64 builds use (the
// alternate layout: the long form's pointer first, the short form's size in
// the last byte with the long flag in its top bit), for the members the
// bundle calls out of line.
#pragma once

#include <cstddef>

namespace vh::macho {

struct AppleString {
  unsigned char bytes[24];
};

AppleString* AppleStringAppend(AppleString* self, const char* text, std::size_t count);
AppleString* AppleStringAppendFill(AppleString* self, std::size_t count, char c);
AppleString* AppleStringDestroy(AppleString* self);

}  // namespace vh::macho
