/*
 * Judges from header bytes, without loading anything, whether a file looks like a shared library
 * for a given system and machine, and answers an empty string or a short reason. CheckLibraryFile
 * supplies the size and a reader, CheckLibraryImage picks the format by the leading bytes, and
 * that format's checker walks its headers. Reads go through Bytes, which refuses a range outside
 * the stated size before calling the reader. An empty answer covers the fields tested here;
 * symbols and dependencies are not looked at.
 */
#include "platform/dynamic_library_check.h"

#include <array>
#include <fstream>
#include <system_error>

namespace vh::platform {

namespace {

// Header fields are read byte by byte, so the check reads the same on any
// host.
class Bytes {
 public:
  // Keeps a reference to the reader, not a copy, so the reader must outlive this object.
  Bytes(const ReadAt& read, std::uint64_t size) : read_(read), size_(size) {}

  std::uint64_t size() const { return size_; }
  // Whether [offset, offset + n) lies inside the file, without overflow.
  bool holds(std::uint64_t offset, std::uint64_t n) const {
    // The subtraction cannot wrap, because the first test has shown offset <= size_; offset + n
    // could wrap for values read from a file. With 100 bytes, offset 90 and n 20, it compares 20
    // with 10 and refuses.
    return offset <= size_ && n <= size_ - offset;
  }
  bool get(std::uint64_t offset, void* out, std::size_t n) const {
    return holds(offset, n) && read_(offset, out, n);
  }

 private:
  const ReadAt& read_;
  std::uint64_t size_;
};

// A header copied out of the file, with its fields decoded by position. The decoders do not check
// bounds: at + width must stay within N, and a width above 8 would lose the high bytes.
template <std::size_t N>
struct Block {
  std::array<unsigned char, N> b{};
  std::uint64_t le(std::size_t at, std::size_t width) const {
    std::uint64_t v = 0;
    // Runs from the last byte to the first, so the last becomes the most significant: 07 00 00 01
    // gives 0x01000007.
    for (std::size_t i = width; i-- > 0;) {
      v = (v << 8) | b[at + i];
    }
    return v;
  }
  std::uint64_t be(std::size_t at, std::size_t width) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      v = (v << 8) | b[at + i];
    }
    return v;
  }
};

const char* Name(Machine machine) {
  return machine == Machine::X86_64 ? "x86-64" : "arm64";
}

std::string OtherMachine(const char* found, Machine wanted) {
  return std::string("built for ") + found + ", not " + Name(wanted);
}

// what: "its headers reach", "a segment reaches", ...
std::string Truncated(std::uint64_t end, std::uint64_t size,
                      const char* what = "its headers reach") {
  return std::string("truncated: ") + what + " byte " + std::to_string(end) + " of a " +
         std::to_string(size) + "-byte file";
}

// ---------------------------------------------------------------- ELF

constexpr std::uint64_t kElfHeader = 64;
constexpr std::uint64_t kElfProgramHeader = 56;
constexpr std::uint64_t kElfSectionHeader = 64;

// The word size and byte order are settled first, because the field positions and the
// little-endian decoding after them hold for 64-bit little-endian files.
std::string CheckElf(const Bytes& file, Machine machine) {
  Block<kElfHeader> h;
  if (!file.get(0, h.b.data(), h.b.size())) {
    return Truncated(kElfHeader, file.size());
  }
  if (h.b[4] != 2) {
    return "a 32-bit library";
  }
  if (h.b[5] != 1) {
    return "a big-endian library";
  }
  const std::uint64_t type = h.le(16, 2);
  if (type != 3) {  // ET_DYN
    return type == 2   ? "an executable"
           : type == 1 ? "an object file"
                       : "an ELF file of type " + std::to_string(type);
  }
  const std::uint64_t found = h.le(18, 2);
  const std::uint64_t wanted = machine == Machine::X86_64 ? 62 : 183;
  if (found != wanted) {
    return found == 62    ? OtherMachine("x86-64", machine)
           : found == 183 ? OtherMachine("arm64", machine)
                          : OtherMachine(("ELF machine " + std::to_string(found)).c_str(), machine);
  }
  const std::uint64_t phoff = h.le(32, 8);
  const std::uint64_t shoff = h.le(40, 8);
  const std::uint64_t phentsize = h.le(54, 2);
  const std::uint64_t phnum = h.le(56, 2);
  const std::uint64_t shentsize = h.le(58, 2);
  const std::uint64_t shnum = h.le(60, 2);
  if (phentsize != kElfProgramHeader || phnum == 0) {
    return "no program headers";
  }
  // The count is a 16-bit field, so the product stays small: at most 65535 * 56 = 3669960. `phoff`
  // is a full 64-bit value and is left to holds().
  if (!file.holds(phoff, phnum * kElfProgramHeader)) {
    return Truncated(phoff + phnum * kElfProgramHeader, file.size());
  }
  // An offset of 0 means there is no section table, which is accepted: loading goes by the program
  // headers.
  if (shoff != 0 && (shentsize != kElfSectionHeader || !file.holds(shoff, shnum * shentsize))) {
    return Truncated(shoff + shnum * shentsize, file.size());
  }
  bool dynamic = false;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    Block<kElfProgramHeader> p;
    if (!file.get(phoff + i * kElfProgramHeader, p.b.data(), p.b.size())) {
      return Truncated(phoff + (i + 1) * kElfProgramHeader, file.size());
    }
    const std::uint64_t kind = p.le(0, 4);
    const std::uint64_t offset = p.le(8, 8);
    const std::uint64_t fileSize = p.le(32, 8);
    const std::uint64_t memorySize = p.le(40, 8);
    // Other kinds of segment are skipped, so their offsets and sizes do not affect the answer.
    if (kind != 1 && kind != 2) {  // PT_LOAD, PT_DYNAMIC
      continue;
    }
    if (!file.holds(offset, fileSize)) {
      return Truncated(offset + fileSize, file.size(), "a segment reaches");
    }
    // The opposite case is normal: a segment larger in memory than in the file has its remainder
    // filled with zeros, as for uninitialised data.
    if (kind == 1 && fileSize > memorySize) {
      return "a segment larger in the file than in memory";
    }
    dynamic = dynamic || kind == 2;
  }
  // A file whose segments all fit is still refused if none of them was of the dynamic kind.
  return dynamic ? "" : "no dynamic section";
}

// ---------------------------------------------------------------- PE

constexpr std::uint64_t kPeSection = 40;

// Follows the offset stored at 0x3c to the PE signature, then checks the machine, the DLL flag and
// the 64-bit magic before the section table. Positions in `coff` count from the signature, so the
// file header's first field is at 4.
std::string CheckPe(const Bytes& file, Machine machine) {
  Block<64> dos;
  if (!file.get(0, dos.b.data(), dos.b.size())) {
    return Truncated(64, file.size());
  }
  const std::uint64_t pe = dos.le(0x3c, 4);
  Block<24 + 2> coff;  // signature, file header, optional header magic
  if (!file.get(pe, coff.b.data(), coff.b.size())) {
    return Truncated(pe + coff.b.size(), file.size());
  }
  // Read big-endian so that the constant spells the bytes in file order; the other fields here are
  // little-endian.
  if (coff.be(0, 4) != 0x50450000) {  // "PE\0\0"
    return "no PE header";
  }
  const std::uint64_t found = coff.le(4, 2);
  const std::uint64_t wanted = machine == Machine::X86_64 ? 0x8664 : 0xaa64;
  if (found != wanted) {
    return found == 0x8664   ? OtherMachine("x86-64", machine)
           : found == 0xaa64 ? OtherMachine("arm64", machine)
           : found == 0x14c  ? OtherMachine("x86", machine)
                             : OtherMachine("another machine", machine);
  }
  const std::uint64_t sections = coff.le(6, 2);
  const std::uint64_t optionalSize = coff.le(20, 2);
  if ((coff.le(22, 2) & 0x2000) == 0) {  // IMAGE_FILE_DLL
    return "an executable";
  }
  if (coff.le(24, 2) != 0x20b) {  // PE32+
    return "a 32-bit library";
  }
  // The section table follows the optional header, whose length the file states itself. With pe =
  // 128 and optionalSize = 240 the table starts at 128 + 24 + 240 = 392.
  const std::uint64_t table = pe + 24 + optionalSize;
  if (!file.holds(table, sections * kPeSection)) {
    return Truncated(table + sections * kPeSection, file.size());
  }
  for (std::uint64_t i = 0; i < sections; ++i) {
    Block<kPeSection> s;
    if (!file.get(table + i * kPeSection, s.b.data(), s.b.size())) {
      return Truncated(table + (i + 1) * kPeSection, file.size());
    }
    const std::uint64_t rawSize = s.le(16, 4);
    const std::uint64_t rawOffset = s.le(20, 4);
    // A section without raw data takes nothing from the file, so its offset is not checked.
    if (rawSize != 0 && !file.holds(rawOffset, rawSize)) {
      return Truncated(rawOffset + rawSize, file.size(), "a section reaches");
    }
  }
  return "";
}

// ---------------------------------------------------------------- Mach-O

constexpr std::uint64_t kMachHeader = 32;
// 16 MiB, a ceiling on the load commands that CheckThinMachO will walk.
constexpr std::uint64_t kMaxLoadCommands = 16u << 20;
constexpr std::uint64_t kCpuX86_64 = 0x01000007;
constexpr std::uint64_t kCpuArm64 = 0x0100000c;

// Checks one Mach-O image that starts at `base`: 0 for a plain file, the slice's offset for a
// universal one. Offsets inside the image count from its own start, so they are compared with
// sliceSize, and `base` is added for reads and messages.
std::string CheckThinMachO(const Bytes& file, std::uint64_t base, std::uint64_t sliceSize,
                           Machine machine) {
  Block<kMachHeader> h;
  if (sliceSize < kMachHeader || !file.get(base, h.b.data(), h.b.size())) {
    return Truncated(base + kMachHeader, file.size());
  }
  if (h.le(0, 4) != 0xfeedfacf) {
    return h.le(0, 4) == 0xfeedface ? "a 32-bit library" : "no Mach-O header";
  }
  const std::uint64_t cpu = h.le(4, 4);
  const std::uint64_t wanted = machine == Machine::X86_64 ? kCpuX86_64 : kCpuArm64;
  if (cpu != wanted) {
    return cpu == kCpuX86_64  ? OtherMachine("x86-64", machine)
           : cpu == kCpuArm64 ? OtherMachine("arm64", machine)
                              : OtherMachine("another machine", machine);
  }
  const std::uint64_t type = h.le(12, 4);
  if (type != 6 && type != 8) {  // MH_DYLIB, MH_BUNDLE
    return type == 2 ? "an executable" : "a Mach-O file of type " + std::to_string(type);
  }
  const std::uint64_t commands = h.le(16, 4);
  const std::uint64_t commandBytes = h.le(20, 4);
  if (commandBytes > kMaxLoadCommands || kMachHeader + commandBytes > sliceSize ||
      !file.holds(base + kMachHeader, commandBytes)) {
    return Truncated(base + kMachHeader + commandBytes, file.size());
  }
  std::uint64_t at = kMachHeader;
  for (std::uint64_t i = 0; i < commands; ++i) {
    Block<56> c;  // a segment command up to its file size
    // Just the command's kind and size are read at first, since a short command at the end may
    // have fewer than 56 bytes left. The rest is fetched once it proves to be a segment.
    if (at + 8 > kMachHeader + commandBytes || !file.get(base + at, c.b.data(), 8)) {
      return "its load commands run past their end";
    }
    const std::uint64_t size = c.le(4, 4);
    // The minimum of 8 makes `at` move forward on every pass. A size of 0 would otherwise read the
    // same command again, up to the 32-bit count the header claims.
    if (size < 8 || at + size > kMachHeader + commandBytes) {
      return "its load commands run past their end";
    }
    if (c.le(0, 4) == 0x19) {  // LC_SEGMENT_64
      if (size < c.b.size() || !file.get(base + at, c.b.data(), c.b.size())) {
        return "a short segment command";
      }
      const std::uint64_t offset = c.le(40, 8);
      const std::uint64_t fileSize = c.le(48, 8);
      // Written as a subtraction for the same reason as in holds(): in a slice of 1000 bytes,
      // offset 900 with size 200 compares 200 with 100 and is refused.
      if (offset > sliceSize || fileSize > sliceSize - offset) {
        return Truncated(base + offset + fileSize, file.size(), "a segment reaches");
      }
    }
    at += size;
  }
  return "";
}

std::string CheckMachO(const Bytes& file, Machine machine) {
  Block<8> fat;
  if (!file.get(0, fat.b.data(), fat.b.size())) {
    return Truncated(8, file.size());
  }
  // The universal header and its slice table are big-endian, unlike the images inside. Without
  // that magic the whole file is taken as a single image.
  if (fat.be(0, 4) != 0xcafebabe) {
    return CheckThinMachO(file, 0, file.size(), machine);
  }
  // A universal file: the slice of this machine.
  const std::uint64_t slices = fat.be(4, 4);
  const std::uint64_t wanted = machine == Machine::X86_64 ? kCpuX86_64 : kCpuArm64;
  // The slice count comes from the file, so at most 64 entries are looked at. Entries of 20 bytes
  // follow the 8-byte header, which puts the third at 48.
  for (std::uint64_t i = 0; i < slices && i < 64; ++i) {
    Block<20> arch;
    if (!file.get(8 + i * 20, arch.b.data(), arch.b.size())) {
      return Truncated(8 + (i + 1) * 20, file.size());
    }
    if (arch.be(0, 4) != wanted) {
      continue;
    }
    const std::uint64_t offset = arch.be(8, 4);
    const std::uint64_t size = arch.be(12, 4);
    if (!file.holds(offset, size)) {
      return Truncated(offset + size, file.size(), "a slice reaches");
    }
    // The first slice for the wanted machine decides the answer; later ones are not tried.
    return CheckThinMachO(file, offset, size, machine);
  }
  return std::string("built for other machines than ") + Name(machine);
}

}  // namespace

// The kind is fixed when this code is compiled, not by asking the running system. A target that is
// not 64-bit ARM counts as x86-64.
LibraryKind NativeLibraryKind() {
#if defined(_WIN32)
  constexpr LibraryFormat format = LibraryFormat::Pe;
#elif defined(__APPLE__)
  constexpr LibraryFormat format = LibraryFormat::MachO;
#else
  constexpr LibraryFormat format = LibraryFormat::Elf;
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
  return {format, Machine::Arm64};
#else
  return {format, Machine::X86_64};
#endif
}

std::string CheckLibraryImage(const ReadAt& read, std::uint64_t size, const LibraryKind& kind) {
  const Bytes file(read, size);
  unsigned char magic[4] = {};
  // False for fewer than four bytes and also when the reader fails; `magic` then stays zero and no
  // format matches.
  const bool hasMagic = file.get(0, magic, sizeof magic);
  const bool elf =
      hasMagic && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
  const bool pe = hasMagic && magic[0] == 'M' && magic[1] == 'Z';
  // Assembled little-endian, so the big-endian universal magic 0xcafebabe shows up here as
  // 0xbebafeca.
  const std::uint32_t word =
      static_cast<std::uint32_t>(magic[0]) | static_cast<std::uint32_t>(magic[1]) << 8 |
      static_cast<std::uint32_t>(magic[2]) << 16 | static_cast<std::uint32_t>(magic[3]) << 24;
  const bool macho = hasMagic && (word == 0xfeedfacf || word == 0xfeedface || word == 0xbebafeca);
  // Only the wanted format's checker can run. A mismatch breaks out to the code below, which tells
  // a file too short, a library of another system and something unrecognised apart.
  switch (kind.format) {
    case LibraryFormat::Elf:
      if (elf) {
        return CheckElf(file, kind.machine);
      }
      break;
    case LibraryFormat::Pe:
      if (pe) {
        return CheckPe(file, kind.machine);
      }
      break;
    case LibraryFormat::MachO:
      if (macho) {
        return CheckMachO(file, kind.machine);
      }
      break;
  }
  if (!hasMagic) {
    return size == 0 ? "an empty file" : "too short for a library";
  }
  if (elf || pe || macho) {
    return std::string("a library of another system (") +
           (elf  ? "ELF"
            : pe ? "Windows PE"
                 : "Mach-O") +
           ")";
  }
  return "no library header";
}

// Checks a file on disk against the kind this program was built for. The size is taken once,
// before opening, and bounds the reads that follow.
std::string CheckLibraryFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    return "cannot read: " + ec.message();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "cannot read it";
  }
  const ReadAt read = [&in](std::uint64_t offset, void* out, std::size_t n) {
    // A read that hits the end leaves the stream in a failed state, in which the next seek would
    // fail too, so the state is cleared first. A short read is reported as failure through gcount.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n);
  };
  return CheckLibraryImage(read, size, NativeLibraryKind());
}

}  // namespace vh::platform
