/*
 * Edits the 24 bytes of a string in place, in a form the bundle's own code goes on reading. Read
 * gives one view of both forms, Reserve makes room and may turn a short string into a long one,
 * and the appends then write characters, terminator and size in that order. Blocks come from the
 * global operator new and go back to operator delete, the pair darwin_runtime.cpp also hands the
 * bundle, so either side may free what the other allocated.
 */
#include "apple_string.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace vh::macho {
namespace {

constexpr std::size_t kShortCapacity = 22;  // 23 bytes with the terminator
constexpr std::uint64_t kLongFlag = std::uint64_t{1} << 63;

bool IsLong(const AppleString* s) {
  // On a little-endian machine byte 23 is the top byte of the word at offset 16, so its 0x80 is
  // kLongFlag.
  return (s->bytes[23] & 0x80) != 0;
}

struct Parts {
  char* data;
  std::size_t size, capacity;
};

Parts Read(AppleString* s) {
  if (!IsLong(s)) {
    return {reinterpret_cast<char*>(s->bytes), std::size_t{s->bytes[23] & 0x7fu}, kShortCapacity};
  }
  char* data = nullptr;
  std::uint64_t size = 0, word = 0;
  std::memcpy(&data, s->bytes, 8);
  std::memcpy(&size, s->bytes + 8, 8);
  std::memcpy(&word, s->bytes + 16, 8);
  // The word holds the allocation's size, the terminator's byte included.
  return {data, size, (word & ~kLongFlag) - 1};
}

void SetSize(AppleString* s, std::size_t size) {
  if (IsLong(s)) {
    const std::uint64_t value = size;
    std::memcpy(s->bytes + 8, &value, 8);
  } else {
    s->bytes[23] = static_cast<unsigned char>(size);
  }
}

// Room for `need` characters, growing as libc++ does (at least doubling,
// allocations in multiples of 16 bytes); returns the characters.
char* Reserve(AppleString* s, std::size_t need) {
  Parts p = Read(s);
  if (need <= p.capacity) {
    return p.data;
  }
  // A short string that needs 23 gets capacity 44, hence (44 + 16) & ~15 = 48 bytes, and Read
  // later reports 47.
  std::size_t capacity = need > 2 * p.capacity ? need : 2 * p.capacity;
  const std::size_t allocation = (capacity + 1 + 15) & ~std::size_t{15};
  char* data = static_cast<char*>(::operator new(allocation));
  std::memcpy(data, p.data, p.size + 1);
  if (IsLong(s)) {
    ::operator delete(p.data, p.capacity + 1);
  }
  const std::uint64_t size = p.size, word = allocation | kLongFlag;
  std::memcpy(s->bytes, &data, 8);
  std::memcpy(s->bytes + 8, &size, 8);
  std::memcpy(s->bytes + 16, &word, 8);
  return data;
}

}  // namespace

AppleString* AppleStringAppend(AppleString* self, const char* text, std::size_t count) {
  const std::size_t size = Read(self).size;
  // `text` may lie inside the string itself: copy it before growing.
  const Parts before = Read(self);
  // The offset stays valid after Reserve, which copies the old characters to the same places in
  // the new block before it frees a long string's old one.
  const bool inside = text >= before.data && text < before.data + before.size + 1;
  const std::size_t from = inside ? static_cast<std::size_t>(text - before.data) : 0;
  char* data = Reserve(self, size + count);
  std::memmove(data + size, inside ? data + from : text, count);
  data[size + count] = '\0';
  SetSize(self, size + count);
  return self;
}

AppleString* AppleStringAppendFill(AppleString* self, std::size_t count, char c) {
  const std::size_t size = Read(self).size;
  char* data = Reserve(self, size + count);
  std::memset(data + size, c, count);
  data[size + count] = '\0';
  SetSize(self, size + count);
  return self;
}

AppleString* AppleStringDestroy(AppleString* self) {
  if (IsLong(self)) {
    const Parts p = Read(self);
    ::operator delete(p.data, p.capacity + 1);
  }
  return self;
}

}  // namespace vh::macho
