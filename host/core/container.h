// A parameter container: generic values keyed by Int32 id, iterated in
// ascending id order (the order scene files save them in). Reads follow the
// conversion rule in core/value.h and answer the default for a missing or
// non-number entry. A pointer from find() stays valid until that entry is
// set again or erased.
//
// Every node has one, and a scene may hold hundreds of thousands, so the
// entries live in a few blocks instead of one heap node each: values sit in
// slots of chunks that double in size and never move (what keeps find()'s
// pointers valid), found through one sorted index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

struct VhContainer {
  // What a std::map of the entries would hold, so that callers walk them the
  // same way: `for (auto& [id, value] : container.entries)`.
  using Entry = std::pair<const std::int32_t, VhValue>;

  class Entries {
   public:
    template <typename E, typename It>
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Entry;
      using difference_type = std::ptrdiff_t;
      using pointer = E*;
      using reference = E&;
      Iterator() = default;
      explicit Iterator(It at) : at_(at) {}
      E& operator*() const { return *at_->entry; }
      E* operator->() const { return at_->entry; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++at_;
        return before;
      }
      bool operator==(const Iterator&) const = default;

     private:
      It at_{};
    };

    struct Key {
      std::int32_t id;
      Entry* entry;
    };
    using iterator = Iterator<Entry, std::vector<Key>::const_iterator>;
    using const_iterator = Iterator<const Entry, std::vector<Key>::const_iterator>;

    Entries() = default;
    Entries(const Entries& other);
    Entries& operator=(const Entries& other);
    Entries(Entries&& other) noexcept;
    Entries& operator=(Entries&& other) noexcept;
    ~Entries();

    iterator begin() { return iterator(index_.cbegin()); }
    iterator end() { return iterator(index_.cend()); }
    const_iterator begin() const { return const_iterator(index_.cbegin()); }
    const_iterator end() const { return const_iterator(index_.cend()); }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    std::size_t count(std::int32_t id) const { return locate(id) != nullptr ? 1 : 0; }

    VhValue* locate(std::int32_t id) const;
    // Replaces the entry's value or adds it; strong guarantee on bad_alloc.
    void assign(std::int32_t id, VhValue value);
    bool erase(std::int32_t id);
    void clear();
    // Room for n entries in one block; only a container that never held one.
    void reserve(std::size_t n);

    // Slots held for entries, used or free (what the container costs).
    std::size_t slotCapacity() const { return capacity_; }

   private:
    union Slot {
      Slot() {}
      ~Slot() {}
      Entry entry;
      Slot* nextFree;
    };
    struct Chunk {
      std::unique_ptr<Slot[]> slots;
      std::size_t used = 0;  // slots handed out from the chunk's start
      std::size_t size = 0;
    };

    Slot* takeSlot();
    void giveBack(Entry* entry) noexcept;

    Chunk& lastChunk() { return more_.empty() ? first_ : more_.back(); }

    std::vector<Key> index_;  // by ascending id
    Chunk first_;             // held here: most containers need no other
    std::vector<Chunk> more_;
    Slot* free_ = nullptr;  // erased slots, for the next entry
    std::size_t capacity_ = 0;
  };

  const VhValue* find(std::int32_t id) const { return entries.locate(id); }
  bool has(std::int32_t id) const { return entries.locate(id) != nullptr; }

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
  // Room for n entries without another allocation: what a node's Init is
  // known to write.
  void reserve(std::size_t n) { entries.reserve(n); }

  Entries entries;
};
