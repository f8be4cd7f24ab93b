// The scene file's references of the live nodes, both ways. A large scene's
// shaders are mostly never looked up by reference, so each index is built
// at its first lookup, not node by node as the scene is built.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/node.h"

namespace vh::command {

class SceneReferences {
 public:
  // A node without a reference, and a reference no node has yet.
  void add(VhNode* node, std::string reference);

  VhNode* node(std::string_view reference) const;          // NULL: none
  const std::string* reference(const VhNode* node) const;  // NULL: none
  std::size_t size() const { return added_.size(); }

  // Every node's reference, in the order they were added.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Entry& entry : added_) {
      visit(entry.reference, entry.node);
    }
  }

 private:
  struct Entry {
    std::string reference;
    VhNode* node;
  };

  // A deque keeps each reference in place, so the indexes can view them.
  std::deque<Entry> added_;
  // By the text, not by a hash of it: no choice of references can slow a
  // lookup. Empty until the first lookup of each kind.
  mutable std::map<std::string_view, VhNode*> byReference_;
  mutable std::unordered_map<const VhNode*, const std::string*> byNode_;
};

}  // namespace vh::command
