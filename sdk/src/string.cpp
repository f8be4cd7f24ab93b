/*
 * Holds text in one of two forms, a counted host handle or a literal with its length, and handles
 * file paths as plain strings. Copying a string retains the handle, moving passes it on, and
 * destruction or reassignment releases it, so each string accounts for one reference. HostText
 * offers the host a handle for either form, and Utf8 turns either into bytes. The path functions
 * work on the text alone and do not look at the disk.
 */
#include <cstring>
#include <string_view>
#include <utility>

#include "access.h"

using standin::Access;
using standin::Tables;

// ---------------------------------------------------------------- maxon::String

maxon::String::String(const String& other)
    : text_(other.text_), literal_(other.literal_), length_(other.length_) {
  if (text_ != nullptr) {
    Tables().string->retain(text_);
  }
}

maxon::String::String(String&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      literal_(std::exchange(other.literal_, "")),
      length_(std::exchange(other.length_, 0)) {}

maxon::String& maxon::String::operator=(const String& other) {
  if (this != &other) {
    // The copy retains the new text before the move releases the old one, which matters when both
    // are the same handle.
    String copy(other);
    *this = std::move(copy);
  }
  return *this;
}

maxon::String& maxon::String::operator=(String&& other) noexcept {
  if (this != &other) {
    if (text_ != nullptr) {
      Tables().string->release(text_);
    }
    text_ = std::exchange(other.text_, nullptr);
    literal_ = std::exchange(other.literal_, "");
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

maxon::String::~String() {
  if (text_ != nullptr) {
    Tables().string->release(text_);
  }
}

Access::HostText::HostText(const maxon::String& text) {
  // A host text is only borrowed, so the source string must outlive this object. A handle made
  // from a literal is released by the destructor.
  if (text.text_ != nullptr) {
    text_ = text.text_;
    return;
  }
  text_ = Tables().string->create(text.literal_, text.length_);
  made_ = true;
}

Access::HostText::~HostText() {
  if (made_ && text_ != nullptr) {
    Tables().string->release(text_);
  }
}

cinema::String Access::Adopt(VhString* text) {
  cinema::String adopted;
  // Takes over the caller's reference without a retain, so the caller must not release text as
  // well.
  static_cast<maxon::String&>(adopted).text_ = text;
  return adopted;
}

std::string Access::Utf8(const maxon::String& text) {
  if (text.text_ == nullptr) {
    return std::string(text.literal_, text.length_);
  }
  // The first call only asks for the length. For 5 bytes the buffer gets 6, leaving room for a
  // terminator, and resize cuts it back to 5.
  const std::size_t length = Tables().string->getUtf8(text.text_, nullptr, 0);
  std::string utf8(length + 1, '\0');
  Tables().string->getUtf8(text.text_, utf8.data(), utf8.size());
  utf8.resize(length);
  return utf8;
}

// ---------------------------------------------------------------- Filename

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

namespace cinema {

Filename::Filename(const Char* path) : path_(path != nullptr ? path : "") {}

const Filename operator+(const Filename& folder, const Filename& name) {
  if (folder.path_.empty()) {
    return name;
  }
  if (name.path_.empty()) {
    return folder;
  }
  if (std::string_view(kPathSeparators).find(folder.path_.back()) != std::string_view::npos) {
    return Access::File(folder.path_ + name.path_);
  }
  return Access::File(folder.path_ + kJoinSeparator + name.path_);
}

const Filename Filename::GetDirectory() const {
  // The path /a/b gives /a, /b gives / and a bare b gives the current folder.
  const std::size_t slash = path_.find_last_of(kPathSeparators);
  if (slash == std::string::npos) {
    return Filename(".");
  }
  if (slash == 0) {
    return Filename("/");
  }
  return Access::File(path_.substr(0, slash));
}

}  // namespace cinema
