// maxon::String: the host's reference-counted text. A literal ("..."_s)
// stays a view of the program's own characters until the host needs it as
// host text, so that naming a text costs the host nothing.
#pragma once

#include <cstddef>

#include "maxon/apibase.h"

namespace maxon {
class String;
}  // namespace maxon

// A text of the program's own characters.
maxon::String operator""_s(const char* literal, std::size_t length);

namespace maxon {

class String {
 public:
  String() = default;  // the empty text
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String();

 private:
  friend struct ::standin::Access;
  friend String(::operator""_s)(const char* literal, std::size_t length);
  String(const Char* literal, std::size_t length) : literal_(literal), length_(length) {}

  VhString* text_ = nullptr;  // one reference held, or nullptr for a literal
  const Char* literal_ = "";
  std::size_t length_ = 0;
};

}  // namespace maxon

inline maxon::String operator""_s(const char* literal, std::size_t length) {
  return maxon::String(literal, length);
}
