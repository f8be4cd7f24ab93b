// Host text (reference-counted, owned by the host) and file names.
#pragma once

#include <string>
#include <utility>

#include "sdk_types.h"

// One reference to a host text. Copies share the text; the last one releases it.
class String {
 public:
  String();                  // the empty text
  String(const char* utf8);  // NOLINT: built from literals everywhere
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String();

  // Takes over a reference the host handed out.
  static String Adopt(VhString* text);

  // nullptr only when the host had no memory for the text.
  const VhString* Get() const { return text_; }
  std::string ToUtf8() const;

 private:
  explicit String(VhString* text) : text_(text) {}
  VhString* text_ = nullptr;
};

// A path in the host's file system, UTF-8 with '/' separators.
class Filename {
 public:
  Filename() = default;
  explicit Filename(std::string path) : path_(std::move(path)) {}

  // Joins a relative name onto this folder.
  Filename operator+(const Filename& name) const;
  // The folder that holds this path's last component.
  Filename GetDirectory() const;

  const std::string& GetString() const { return path_; }
  Bool IsEmpty() const { return path_.empty(); }

 private:
  std::string path_;
};
