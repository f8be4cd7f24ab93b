// Test inputs put together from pieces of text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vapora_test {

// Joined piece by piece: GCC 12 misreads long chains of + as out of bounds.
inline std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

}  // namespace vapora_test
