/*
 * Keeps one growing list of reference and node pairs and answers lookups in either direction from
 * two indexes over it. A lookup fills its own index from the list, and add then has to extend
 * whichever index exists, or later entries would stay invisible to it.
 */
#include "command/scene_references.h"

#include <utility>

namespace vh::command {

void SceneReferences::add(VhNode* node, std::string reference) {
  Entry& entry = added_.emplace_back(Entry{std::move(reference), node});
  // An index already built takes the new entry at once.
  if (!byReference_.empty()) {
    // emplace leaves a key already present alone, so of two entries with the same reference the
    // earlier one wins, just as when the index is built from the list.
    byReference_.emplace(entry.reference, node);
  }
  if (!byNode_.empty()) {
    byNode_.emplace(node, &entry.reference);
  }
}

VhNode* SceneReferences::node(std::string_view reference) const {
  if (byReference_.empty()) {
    for (const Entry& entry : added_) {
      byReference_.emplace(entry.reference, entry.node);
    }
  }
  const auto it = byReference_.find(reference);
  return it != byReference_.end() ? it->second : nullptr;
}

const std::string* SceneReferences::reference(const VhNode* node) const {
  if (byNode_.empty()) {
    byNode_.reserve(added_.size());
    for (const Entry& entry : added_) {
      byNode_.emplace(entry.node, &entry.reference);
    }
  }
  const auto it = byNode_.find(node);
  return it != byNode_.end() ? it->second : nullptr;
}

}  // namespace vh::command
