/*
 * Looks up typed values by id in an ordered map. The typed readers go through find(), and numbers
 * are then converted by the shared Read functions, which receive null for a missing entry.
 */
#include "core/container.h"

const VhValue* VhContainer::find(std::int32_t id) const {
  const auto it = entries.find(id);
  return it != entries.end() ? &it->second : nullptr;
}

double VhContainer::getFloat(std::int32_t id, double def) const {
  return vh::ReadFloat(find(id), def);
}

bool VhContainer::getBool(std::int32_t id, bool def) const {
  return vh::ReadBool(find(id), def);
}

std::int32_t VhContainer::getInt32(std::int32_t id, std::int32_t def) const {
  return vh::ReadInt32(find(id), def);
}

std::string VhContainer::getString(std::int32_t id, const std::string& def) const {
  const VhValue* value = find(id);
  // Strings are not converted from other kinds: a number stored under this id yields def.
  return value != nullptr && value->kind == VH_DTYPE_STRING ? value->text : def;
}

std::optional<std::uint64_t> VhContainer::getLinkSerial(std::int32_t id) const {
  const VhValue* value = find(id);
  if (value == nullptr || value->kind != VH_DTYPE_LINK) {
    return std::nullopt;
  }
  return value->link.serial;
}

const VhGradient* VhContainer::getGradient(std::int32_t id) const {
  const VhValue* value = find(id);
  // The pointer belongs to the stored value; the caller must not free it.
  return value != nullptr && value->kind == VH_CUSTOMDATA_GRADIENT ? value->gradient.get()
                                                                   : nullptr;
}

// An existing entry is replaced, whatever its kind was.
void VhContainer::set(std::int32_t id, VhValue value) {
  if (value.kind == VH_DTYPE_NONE) {
    entries.erase(id);
    return;
  }
  entries.insert_or_assign(id, std::move(value));
}
