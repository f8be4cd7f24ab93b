/*
 * Loads an arm64 Mach-O bundle into a Linux process without dyld. Load reads the file whole,
 * gathers segments, libraries and initialisers from the load commands, copies the segments into
 * one anonymous mapping, binds the imports through the resolver, rewrites the chained pointers,
 * and only then sets the final page protections. RunInitialisers comes after that, since
 * constructors may use bound pointers. Find looks up an exported name in the file's bytes, which
 * the image keeps, and returns an address inside the mapping.
 */
#include "macho_image.h"

#include <sys/mman.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vh::macho {
namespace {

// The few Mach-O values the loader reads (<mach-o/loader.h>, <mach-o/fixup-chains.h>).
constexpr std::uint32_t kMagic64 = 0xfeedfacf;
constexpr std::uint32_t kCpuArm64 = 0x0100000c;
constexpr std::uint32_t kBundle = 0x8;
constexpr std::uint32_t kSegment64 = 0x19;
constexpr std::uint32_t kLoadDylib = 0xc;
constexpr std::uint32_t kChainedFixups = 0x80000034;
constexpr std::uint32_t kExportsTrie = 0x80000033;
constexpr std::uint32_t kSectionTypeMask = 0xff;
constexpr std::uint32_t kInitFuncOffsets = 0x16;
constexpr std::uint16_t kChainedPtr64 = 2;
constexpr std::uint16_t kChainedPtr64Offset = 6;
constexpr std::uint16_t kPageStartNone = 0xffff;
constexpr std::uint32_t kImportPlain = 1;
constexpr std::uint32_t kImportAddend = 2;
constexpr std::uint64_t kExportKindMask = 0x3;
constexpr std::uint64_t kExportReexport = 0x8;
constexpr std::uint64_t kExportStubResolver = 0x10;

// One segment's place in the file and in memory. As the bundle's preferred address is 0, vmaddr
// also serves as the offset from base_.
struct Segment {
  std::string name;
  std::uint64_t vmaddr, vmsize, fileoff, filesize;
  std::uint32_t initprot;
};

// Copies a value from any offset, aligned or not. The size is compared by subtraction, so a huge
// offset cannot wrap round. On failure `value` is left untouched, so a caller that ignores the
// result keeps what the variable held before.
template <typename T>
bool Read(const std::vector<std::uint8_t>& bytes, std::size_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    return false;
  }
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

// Stops at the end of the bytes if no terminator comes first, and gives an empty string for an
// offset beyond them.
std::string CString(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::string text;
  while (offset < bytes.size() && bytes[offset] != 0) {
    text.push_back(static_cast<char>(bytes[offset++]));
  }
  return text;
}

// Reads a number stored seven bits to a byte, lowest first, and moves p past it: 0x90 0x03 gives
// 0x10 + (3 << 7) = 400. False when the bytes run out or the tenth still asks for more.
bool Uleb(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; p < end && shift < 64; shift += 7) {
    const std::uint8_t byte = *p++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) {
      return true;
    }
  }
  return false;
}

// Translates bit by bit, so 5 becomes PROT_READ | PROT_EXEC without relying on both systems
// numbering the rights alike.
int Protection(std::uint32_t machProt) {
  return ((machProt & 1) ? PROT_READ : 0) | ((machProt & 2) ? PROT_WRITE : 0) |
         ((machProt & 4) ? PROT_EXEC : 0);
}

}  // namespace

Image::~Image() {
  // Left mapped: the bundle's exit-time destructors may still run after this.
}

std::unique_ptr<Image> Image::Load(const std::string& path, const Resolver& resolve,
                                   std::string& error) {
  std::unique_ptr<Image> image(new Image);
  std::vector<std::uint8_t>& file = image->file_;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot open " + path;
      return nullptr;
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::uint32_t magic = 0, cpu = 0, fileType = 0, commands = 0;
  // A universal file holding several architectures starts with another magic number, so it is
  // refused here too.
  if (!Read(file, 0, magic) || magic != kMagic64 || !Read(file, 4, cpu) || cpu != kCpuArm64 ||
      !Read(file, 12, fileType) || fileType != kBundle || !Read(file, 16, commands)) {
    error = path + " is not an arm64 Mach-O bundle";
    return nullptr;
  }

  std::vector<Segment> segments;
  std::vector<std::string> libraries;
  std::uint32_t fixupsOffset = 0, fixupsSize = 0;
  // The load commands start right after the 64-bit header, which is 32 bytes long.
  std::size_t at = 32;
  for (std::uint32_t i = 0; i < commands; ++i) {
    std::uint32_t cmd = 0, size = 0;
    // A size below 8 could not even cover the two fields just read, and 0 would make the loop read
    // the same command again.
    if (!Read(file, at, cmd) || !Read(file, at + 4, size) || size < 8) {
      error = path + ": load command " + std::to_string(i) + " is cut short";
      return nullptr;
    }
    if (cmd == kSegment64) {
      Segment s;
      char name[17] = {};
      std::memcpy(name, file.data() + at + 8, 16);
      s.name = name;
      std::uint32_t sections = 0;
      if (!Read(file, at + 24, s.vmaddr) || !Read(file, at + 32, s.vmsize) ||
          !Read(file, at + 40, s.fileoff) || !Read(file, at + 48, s.filesize) ||
          !Read(file, at + 60, s.initprot) || !Read(file, at + 64, sections)) {
        error = path + ": a segment command is cut short";
        return nullptr;
      }
      for (std::uint32_t k = 0; k < sections; ++k) {
        const std::size_t section = at + 72 + std::size_t{k} * 80;
        std::uint64_t addr = 0, bytes = 0;
        std::uint32_t flags = 0;
        if (!Read(file, section + 32, addr) || !Read(file, section + 40, bytes) ||
            !Read(file, section + 64, flags)) {
          error = path + ": a section header is cut short";
          return nullptr;
        }
        // The section holds 4-byte offsets of functions from the image's start. Nothing is mapped
        // yet, so they are read from the file: with the segment at address 0x8000 and file offset
        // 0x4000, a section at 0x8010 is found at 0x4010. Their order is kept for RunInitialisers.
        if ((flags & kSectionTypeMask) == kInitFuncOffsets) {
          for (std::uint64_t off = 0; off + 4 <= bytes; off += 4) {
            std::uint32_t entry = 0;
            Read(file, s.fileoff + (addr - s.vmaddr) + off, entry);
            image->initialisers_.push_back(entry);
          }
        }
      }
      segments.push_back(s);
    } else if (cmd == kLoadDylib) {
      std::uint32_t nameOffset = 0;
      Read(file, at + 8, nameOffset);
      // Imports name their library by its position in this list, so the order of the load commands
      // must be kept.
      libraries.push_back(CString(file, at + nameOffset));
    } else if (cmd == kChainedFixups) {
      Read(file, at + 8, fixupsOffset);
      Read(file, at + 12, fixupsSize);
    } else if (cmd == kExportsTrie) {
      Read(file, at + 8, image->exportsOffset_);
      Read(file, at + 12, image->exportsSize_);
    }
    at += size;
  }

  std::uint64_t end = 0;
  for (const Segment& s : segments) {
    // A segment may be larger in memory than in the file, and its tail then stays zero from the
    // anonymous mapping. The reverse is refused, as the copy would run past the segment's own
    // range.
    if (s.fileoff + s.filesize > file.size() || s.filesize > s.vmsize) {
      error = path + ": segment " + s.name + " lies outside the file";
      return nullptr;
    }
    end = std::max(end, s.vmaddr + s.vmsize);
  }
  // One mapping for the whole image keeps the distances between segments, on which the code's
  // relative addressing depends. It starts out writable because fix-ups also land in segments that
  // end up read-only.
  void* mapped = mmap(nullptr, end, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    error = "cannot map " + std::to_string(end) + " bytes for " + path;
    return nullptr;
  }
  image->base_ = static_cast<std::uint8_t*>(mapped);
  image->mapped_ = end;
  std::uint8_t* const base = image->base_;
  for (const Segment& s : segments) {
    std::memcpy(base + s.vmaddr, file.data() + s.fileoff, s.filesize);
  }

  // Chained fix-ups: the imports table, then each page's chain of pointers.
  if (fixupsSize == 0) {
    error = path + " has no chained fix-ups (LC_DYLD_CHAINED_FIXUPS)";
    return nullptr;
  }
  // These three offsets count from the start of the fix-ups data, not from the start of the file.
  std::uint32_t startsOffset = 0, importsOffset = 0, symbolsOffset = 0, importCount = 0,
                importFormat = 0;
  Read(file, fixupsOffset + 4, startsOffset);
  Read(file, fixupsOffset + 8, importsOffset);
  Read(file, fixupsOffset + 12, symbolsOffset);
  Read(file, fixupsOffset + 16, importCount);
  Read(file, fixupsOffset + 20, importFormat);
  if (importFormat != kImportPlain && importFormat != kImportAddend) {
    error = path + ": unknown chained import format " + std::to_string(importFormat);
    return nullptr;
  }
  const std::size_t importSize = importFormat == kImportPlain ? 4 : 8;
  std::vector<std::uint64_t> targets;
  for (std::uint32_t i = 0; i < importCount; ++i) {
    const std::size_t entry = fixupsOffset + importsOffset + i * importSize;
    std::uint32_t word = 0;
    std::int32_t addend = 0;
    Read(file, entry, word);
    if (importFormat == kImportAddend) {
      Read(file, entry + 4, addend);
    }
    // The low 8 bits are the library's number, counted from 1, and the bits from 9 up are the
    // name's offset: 0x402 means library 2 and the name at offset 2.
    const std::uint32_t ordinal = word & 0xff;
    const std::string symbol = CString(file, fixupsOffset + symbolsOffset + (word >> 9));
    if (ordinal == 0 || ordinal > libraries.size()) {
      error = path + ": import " + symbol + " names no library the bundle loads";
      return nullptr;
    }
    const void* address = resolve(libraries[ordinal - 1], symbol);
    if (address == nullptr) {
      error = path + ": no stand-in for " + symbol + " of " + libraries[ordinal - 1];
      return nullptr;
    }
    // Widening to a signed 64-bit value first lets a negative addend subtract through unsigned
    // wrap-around.
    targets.push_back(reinterpret_cast<std::uint64_t>(address) +
                      static_cast<std::uint64_t>(std::int64_t{addend}));
  }

  const std::size_t starts = fixupsOffset + startsOffset;
  std::uint32_t segmentCount = 0;
  Read(file, starts, segmentCount);
  for (std::uint32_t i = 0; i < segmentCount; ++i) {
    std::uint32_t infoOffset = 0;
    Read(file, starts + 4 + 4 * i, infoOffset);
    // The table has an entry for each segment, and 0 marks one without pointers to fix.
    if (infoOffset == 0) {
      continue;
    }
    const std::size_t info = starts + infoOffset;
    std::uint16_t pageSize = 0, format = 0, pageCount = 0;
    std::uint64_t segmentOffset = 0;
    Read(file, info + 4, pageSize);
    Read(file, info + 6, format);
    Read(file, info + 8, segmentOffset);
    Read(file, info + 20, pageCount);
    if (format != kChainedPtr64 && format != kChainedPtr64Offset) {
      error = path + ": unknown chained pointer format " + std::to_string(format);
      return nullptr;
    }
    for (std::uint16_t page = 0; page < pageCount; ++page) {
      std::uint16_t start = 0;
      Read(file, info + 22 + 2 * std::size_t{page}, start);
      if (start == kPageStartNone) {
        continue;
      }
      // An offset from the image's start: segment offset 0x4000, page 2 of 0x4000 bytes and start
      // 0x10 give 0xc010.
      std::uint64_t where = segmentOffset + std::uint64_t{page} * pageSize + start;
      for (;;) {
        if (where + 8 > end) {
          error = path + ": a fix-up chain leaves the image";
          return nullptr;
        }
        std::uint64_t raw = 0;
        std::memcpy(&raw, base + where, 8);
        // Taken before the write below, since the link to the next pointer lives in the very word
        // that is overwritten. It counts in steps of 4 bytes, so 2 means 8 bytes further on, and 0
        // ends the chain.
        const std::uint64_t next = (raw >> 51) & 0xfff;
        std::uint64_t value;
        // The top bit tells an import, given as an index into targets with a small addend, from a
        // pointer into the image itself.
        if (raw >> 63) {
          const std::uint64_t ordinal = raw & 0xffffff;
          const std::uint64_t addend = (raw >> 24) & 0xff;
          if (ordinal >= targets.size()) {
            error = path + ": a fix-up binds import " + std::to_string(ordinal) + " of " +
                    std::to_string(targets.size());
            return nullptr;
          }
          value = targets[ordinal] + addend;
        } else {
          const std::uint64_t target = raw & 0xfffffffffULL;
          // These bits belong in the pointer's top byte, and are put back there once the base has
          // been added.
          const std::uint64_t high8 = (raw >> 36) & 0xff;
          // Both formats hold an offset from the image's start here: a bundle's
          // preferred address is 0.
          value = (reinterpret_cast<std::uint64_t>(base) + target) | (high8 << 56);
        }
        std::memcpy(base + where, &value, 8);
        if (next == 0) {
          break;
        }
        where += next * 4;
      }
    }
  }

  // Protection has to wait until the last fix-up is written, or writing to a read-only segment
  // would fault.
  for (const Segment& s : segments) {
    if (s.vmsize > 0 && mprotect(base + s.vmaddr, s.vmsize, Protection(s.initprot)) != 0) {
      error = path + ": cannot protect segment " + s.name;
      return nullptr;
    }
    // An arm64 processor need not see freshly written code through its instruction cache, so the
    // cache is cleared before anything runs.
    if (s.initprot & 4) {
      __builtin___clear_cache(reinterpret_cast<char*>(base + s.vmaddr),
                              reinterpret_cast<char*>(base + s.vmaddr + s.vmsize));
    }
  }
  return image;
}

void* Image::Find(std::string_view name) const {
  // The exports trie: each node has its terminal information, then its
  // edges (a label and the child's offset); follow the edges that spell the name.
  const std::uint8_t* const start = file_.data() + exportsOffset_;
  const std::uint8_t* const end = start + exportsSize_;
  if (exportsOffset_ + std::size_t{exportsSize_} > file_.size()) {
    return nullptr;
  }
  const std::uint8_t* node = start;
  std::size_t matched = 0;
  // Child offsets come from the file and could lead back to an earlier node; the limit ends such a
  // walk.
  for (int depth = 0; depth < 256; ++depth) {
    const std::uint8_t* p = node;
    std::uint64_t terminalSize = 0;
    if (!Uleb(p, end, terminalSize)) {
      return nullptr;
    }
    const std::uint8_t* children = p + terminalSize;
    // The whole name is spelled. A terminal size of 0 means this node is only a prefix of longer
    // names. Re-exports, resolver stubs and special kinds of symbol are refused, because their
    // entry is not a plain offset into this image.
    if (matched == name.size()) {
      std::uint64_t flags = 0, offset = 0;
      if (terminalSize == 0 || !Uleb(p, end, flags) || !Uleb(p, end, offset) ||
          (flags & (kExportKindMask | kExportReexport | kExportStubResolver)) != 0 ||
          offset >= mapped_) {
        return nullptr;
      }
      return base_ + offset;
    }
    if (children >= end) {
      return nullptr;
    }
    p = children;
    const std::uint8_t count = *p++;
    const std::uint8_t* follow = nullptr;
    for (std::uint8_t i = 0; i < count && follow == nullptr; ++i) {
      const char* label = reinterpret_cast<const char*>(p);
      const std::size_t length = strnlen(label, static_cast<std::size_t>(end - p));
      p += length + 1;
      // The child's offset has to be read even when the label does not match, as that is what
      // moves p to the next edge.
      std::uint64_t child = 0;
      if (!Uleb(p, end, child)) {
        return nullptr;
      }
      // For "_abc", an edge "_a" matches first and leaves "bc" for the child's edges. A label
      // longer than the rest of the name cannot match, so `matched` never passes the name's
      // length.
      if (name.substr(matched, length) == std::string_view(label, length)) {
        matched += length;
        follow = start + child;
      }
    }
    if (follow == nullptr || follow >= end) {
      return nullptr;
    }
    node = follow;
  }
  return nullptr;
}

void Image::RunInitialisers() {
  if (initialised_) {
    return;
  }
  // Set before the loop, so a call made while an initialiser is running does not start them again.
  initialised_ = true;
  for (const std::uint32_t offset : initialisers_) {
    // dyld passes argc, argv, envp, apple and the program's variables; C++
    // static constructors read none of them.
    reinterpret_cast<void (*)()>(base_ + offset)();
  }
}

}  // namespace vh::macho
