#include <cstring>
#include <string_view>

#include "sdk_string.h"
#include "sdk_tables.h"

using host_detail::Tables;

namespace {

// A Windows host hands over paths with either separator; joins use the
// system's own.
#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
constexpr const char* kJoinSeparator = "\\";
#else
constexpr const char* kPathSeparators = "/";
constexpr const char* kJoinSeparator = "/";
#endif

}  // namespace

String::String() : text_(Tables().string->create("", 0)) {}

String::String(const char* utf8)
    : text_(Tables().string->create(utf8 != nullptr ? utf8 : "",
                                    utf8 != nullptr ? std::strlen(utf8) : 0)) {}

String::String(const String& other) : text_(other.text_) {
  if (text_ != nullptr) {
    Tables().string->retain(text_);
  }
}

String::String(String&& other) noexcept : text_(other.text_) {
  other.text_ = nullptr;
}

String& String::operator=(const String& other) {
  if (this != &other) {
    if (other.text_ != nullptr) {
      Tables().string->retain(other.text_);
    }
    Tables().string->release(text_);
    text_ = other.text_;
  }
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    Tables().string->release(text_);
    text_ = other.text_;
    other.text_ = nullptr;
  }
  return *this;
}

String::~String() {
  if (text_ != nullptr) {
    Tables().string->release(text_);
  }
}

String String::Adopt(VhString* text) {
  return String(text);
}

std::string String::ToUtf8() const {
  if (text_ == nullptr) {
    return {};
  }
  const std::size_t length = Tables().string->getUtf8(text_, nullptr, 0);
  std::string utf8(length + 1, '\0');
  Tables().string->getUtf8(text_, utf8.data(), utf8.size());
  utf8.resize(length);
  return utf8;
}

Filename Filename::operator+(const Filename& name) const {
  if (path_.empty()) {
    return name;
  }
  if (name.path_.empty()) {
    return *this;
  }
  if (std::string_view(kPathSeparators).find(path_.back()) != std::string_view::npos) {
    return Filename(path_ + name.path_);
  }
  return Filename(path_ + kJoinSeparator + name.path_);
}

Filename Filename::GetDirectory() const {
  const std::size_t slash = path_.find_last_of(kPathSeparators);
  if (slash == std::string::npos) {
    return Filename(".");
  }
  if (slash == 0) {
    return Filename("/");
  }
  return Filename(path_.substr(0, slash));
}
