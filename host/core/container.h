// A parameter container: generic values keyed by Int32 id, iterated in
// ascending id order (the order scene files save them in). Reads follow the
// conversion rule in core/value.h and answer the default for a missing or
// non-number entry. A pointer from find() stays valid until that entry is
// set again or erased.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/value.h"

struct VhContainer {
  const VhValue* find(std::int32_t id) const;
  bool has(std::int32_t id) const { return entries.count(id) != 0; }

  double getFloat(std::int32_t id, double def = 0.0) const;
  bool getBool(std::int32_t id, bool def = false) const;
  std::int32_t getInt32(std::int32_t id, std::int32_t def = 0) const;
  // The text of a String entry, def for anything else.
  std::string getString(std::int32_t id, const std::string& def = std::string()) const;
  // The serial id a Link entry names, none for anything else.
  std::optional<std::uint64_t> getLinkSerial(std::int32_t id) const;
  // The gradient of a gradient entry, NULL for anything else.
  const VhGradient* getGradient(std::int32_t id) const;

  // A value of kind none erases the entry.
  void set(std::int32_t id, VhValue value);
  void setFloat(std::int32_t id, double v) { set(id, VhValue::Float(v)); }
  void setBool(std::int32_t id, bool v) { set(id, VhValue::Bool(v)); }
  void setInt32(std::int32_t id, std::int32_t v) { set(id, VhValue::Int32(v)); }
  void setString(std::int32_t id, std::string v) { set(id, VhValue::String(std::move(v))); }
  void setLinkSerial(std::int32_t id, std::uint64_t serial) { set(id, VhValue::Link(serial)); }
  void erase(std::int32_t id) { entries.erase(id); }

  std::map<std::int32_t, VhValue> entries;
};
