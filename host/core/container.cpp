/*
 * Stores a container's values in two layers: an index of keys sorted by id, and the entries
 * themselves, built in place in blocks of slots. Lookups search the index by halves, while
 * inserting and erasing shift only keys, so an entry keeps its address until it is erased or the
 * container is cleared. Erased slots form a chain that is used up before a block grows. The typed
 * getters read through find, and set is where a value is stored or, for the empty kind, removed.
 */
#include "core/container.h"

#include <algorithm>
#include <new>

namespace {

// Enough for a noise shader or a layer's settings in one block; a Vapora
// shader's defaults take three.
constexpr std::size_t kFirstChunk = 8;

using Key = VhContainer::Entries::Key;

// The first key whose id is not below the wanted one, which may be the end or another id: among 3,
// 7 and 9, asking for 8 gives 9. Callers must check both.
auto LowerBound(const std::vector<Key>& index, std::int32_t id) {
  return std::lower_bound(index.begin(), index.end(), id,
                          [](const Key& key, std::int32_t wanted) { return key.id < wanted; });
}

}  // namespace

VhContainer::Entries::Entries(const Entries& other) {
  if (other.index_.empty()) {
    return;
  }
  // A copy is packed into one block.
  first_ = Chunk{std::make_unique<Slot[]>(other.index_.size()), 0, other.index_.size()};
  capacity_ = other.index_.size();
  index_.reserve(other.index_.size());
  try {
    // The source index is sorted, so appending in its order keeps the copy sorted. The index
    // already has its room, so push_back cannot fail and lose an entry just built.
    for (const Key& key : other.index_) {
      Slot* slot = takeSlot();
      Entry* entry = new (&slot->entry) Entry(key.id, key.entry->second);
      index_.push_back(Key{key.id, entry});
    }
  } catch (...) {
    // A constructor that throws does not get its destructor run, so the entries built so far are
    // destroyed here.
    clear();
    throw;
  }
}

VhContainer::Entries& VhContainer::Entries::operator=(const Entries& other) {
  if (this != &other) {
    // The copy is made aside first; if that throws, this container still has its old values.
    Entries copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The blocks change owner without moving, so pointers to entries stay valid and now belong to the
// new container. The source is left empty and usable.
VhContainer::Entries::Entries(Entries&& other) noexcept
    : index_(std::move(other.index_)),
      first_(std::exchange(other.first_, Chunk{})),
      more_(std::move(other.more_)),
      free_(std::exchange(other.free_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {
  other.index_.clear();
  other.more_.clear();
}

VhContainer::Entries& VhContainer::Entries::operator=(Entries&& other) noexcept {
  if (this != &other) {
    // The old entries must be destroyed before their blocks are replaced, as releasing a block
    // does not run their destructors.
    clear();
    index_ = std::move(other.index_);
    first_ = std::exchange(other.first_, Chunk{});
    more_ = std::move(other.more_);
    free_ = std::exchange(other.free_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    other.index_.clear();
    other.more_.clear();
  }
  return *this;
}

VhContainer::Entries::~Entries() {
  clear();
}

VhValue* VhContainer::Entries::locate(std::int32_t id) const {
  const auto it = LowerBound(index_, id);
  return it != index_.end() && it->id == id ? &it->entry->second : nullptr;
}

// Returns raw room: the caller must construct an entry in it.
VhContainer::Entries::Slot* VhContainer::Entries::takeSlot() {
  if (free_ != nullptr) {
    Slot* slot = free_;
    free_ = slot->nextFree;
    return slot;
  }
  if (lastChunk().used == lastChunk().size) {
    // Each new block is as large as all before it together, and at least 8: blocks of 8, 8, 16 and
    // 32 slots give capacities of 8, 16, 32 and 64.
    const std::size_t size = std::max(kFirstChunk, capacity_);
    if (first_.size == 0) {
      first_ = Chunk{std::make_unique<Slot[]>(size), 0, size};
    } else {
      more_.reserve(more_.size() + 1);
      more_.push_back(Chunk{std::make_unique<Slot[]>(size), 0, size});
    }
    capacity_ += size;
  }
  Chunk& chunk = lastChunk();
  return &chunk.slots[chunk.used++];
}

// The entry's bytes are reused for the chain link, so it has to be destroyed first. The caller
// still has to drop the key that points to it.
void VhContainer::Entries::giveBack(Entry* entry) noexcept {
  entry->~Entry();
  Slot* slot = reinterpret_cast<Slot*>(entry);
  slot->nextFree = free_;
  free_ = slot;
}

void VhContainer::Entries::assign(std::int32_t id, VhValue value) {
  auto it = LowerBound(index_, id);
  if (it != index_.end() && it->id == id) {
    it->entry->second = std::move(value);
    return;
  }
  // Room first, so that nothing changes when it cannot be had.
  const std::size_t at = static_cast<std::size_t>(it - index_.begin());
  // Doubling by hand keeps repeated inserts from reallocating each time. It may invalidate the
  // iterator, hence the position kept as a number.
  if (index_.size() == index_.capacity()) {
    index_.reserve(std::max(kFirstChunk, index_.size() * 2));
  }
  Slot* slot = takeSlot();
  Entry* entry = new (&slot->entry) Entry(id, std::move(value));
  index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(at), Key{id, entry});
}

bool VhContainer::Entries::erase(std::int32_t id) {
  const auto it = LowerBound(index_, id);
  if (it == index_.end() || it->id != id) {
    return false;
  }
  // Before the key goes, since the key holds the pointer to the entry. The block itself is kept
  // until clear.
  giveBack(it->entry);
  index_.erase(it);
  return true;
}

void VhContainer::Entries::reserve(std::size_t n) {
  // Works only while there is no block yet; later calls do nothing.
  if (n == 0 || first_.size != 0) {
    return;
  }
  index_.reserve(n);
  first_ = Chunk{std::make_unique<Slot[]>(n), 0, n};
  capacity_ = n;
}

void VhContainer::Entries::clear() {
  // The index is the only record of which slots hold live entries, so they are destroyed through
  // it before the blocks go.
  for (const Key& key : index_) {
    key.entry->~Entry();
  }
  index_.clear();
  first_ = Chunk{};
  more_.clear();
  free_ = nullptr;
  capacity_ = 0;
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
  // A value of another kind, or a string value without text, counts as missing.
  return value != nullptr && value->kind == VH_DTYPE_STRING && value->text ? *value->text : def;
}

// No value means there is no link here, which keeps that case apart from every possible serial.
std::optional<std::uint64_t> VhContainer::getLinkSerial(std::int32_t id) const {
  const VhValue* value = find(id);
  if (value == nullptr || value->kind != VH_DTYPE_LINK) {
    return std::nullopt;
  }
  return value->link.serial;
}

// Borrowed from the stored value: do not keep it past a change to this id.
const VhGradient* VhContainer::getGradient(std::int32_t id) const {
  const VhValue* value = find(id);
  return value != nullptr && value->kind == VH_CUSTOMDATA_GRADIENT ? value->gradient.get()
                                                                   : nullptr;
}

void VhContainer::set(std::int32_t id, VhValue value) {
  // Setting the empty kind removes the id, so later reads give their defaults.
  if (value.kind == VH_DTYPE_NONE) {
    entries.erase(id);
    return;
  }
  entries.assign(id, std::move(value));
}
