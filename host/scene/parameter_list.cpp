/*
 * Keeps parameters in a vector sorted by id and compares their doubles by bits. The typed setters
 * wrap their value and go through set, which like erase finds its place with LowerBound. Equality
 * descends from the list through Parameter to GradientKnot, with doubles ending in SameBits.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "scene/scene.h"

namespace vh::scene {

namespace {

auto LowerBound(std::vector<Parameter>& entries, std::int32_t id) {
  return std::lower_bound(entries.begin(), entries.end(), id,
                          [](const Parameter& p, std::int32_t key) { return p.id < key; });
}

}  // namespace

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (a != a && b != b);  // any NaN matches any NaN: the file form keeps no payload
}

bool GradientKnot::operator==(const GradientKnot& o) const {
  return SameBits(position, o.position) && SameBits(r, o.r) && SameBits(g, o.g) &&
         SameBits(b, o.b) && SameBits(brightness, o.brightness) && SameBits(bias, o.bias) &&
         index == o.index && interpolation == o.interpolation;
}

bool Parameter::operator==(const Parameter& o) const {
  // The index check keeps Int32 1 apart from Bool true, and std::get<double> below would throw
  // without it.
  if (id != o.id || value.index() != o.value.index()) {
    return false;
  }
  if (const auto* d = std::get_if<double>(&value)) {
    return SameBits(*d, std::get<double>(o.value));
  }
  // A gradient's settings are again a ParameterList, so this can come back here for nested
  // entries.
  return value == o.value;
}

const Parameter* ParameterList::find(std::int32_t id) const {
  // Searched directly because LowerBound takes a non-const vector.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Parameter& p, std::int32_t key) { return p.id < key; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

void ParameterList::set(Parameter parameter) {
  // With ids 10 and 30, setting 20 lands on 30 and inserts before it, which keeps the order. An
  // insert may move the entries, so pointers from find do not outlive it.
  const auto it = LowerBound(entries_, parameter.id);
  if (it != entries_.end() && it->id == parameter.id) {
    *it = std::move(parameter);
  } else {
    entries_.insert(it, std::move(parameter));
  }
}

bool ParameterList::erase(std::int32_t id) {
  const auto it = LowerBound(entries_, id);
  if (it == entries_.end() || it->id != id) {
    return false;
  }
  entries_.erase(it);
  return true;
}

void ParameterList::setFloat(std::int32_t id, double value) {
  set({id, Value{std::in_place_type<double>, value}});
}
void ParameterList::setInt32(std::int32_t id, std::int32_t value) {
  set({id, Value{std::in_place_type<std::int32_t>, value}});
}
void ParameterList::setBool(std::int32_t id, bool value) {
  set({id, Value{std::in_place_type<bool>, value}});
}
void ParameterList::setString(std::int32_t id, std::string value) {
  set({id, Value{std::move(value)}});
}
void ParameterList::setLink(std::int32_t id, std::string reference) {
  set({id, Value{Link{std::move(reference)}}});
}

bool ParameterList::operator==(const ParameterList& o) const {
  // The order of the set calls does not matter, as both lists are sorted by id.
  return entries_ == o.entries_;
}

}  // namespace vh::scene
