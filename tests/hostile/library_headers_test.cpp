// The headers of a library file, checked before the system's loader may map
// it, for each system's format: minimal libraries of each, then each cut
// short or changed where a loader would go wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dynamic_library_check.h"

namespace hostile {
namespace {

using vh::platform::LibraryFormat;
using vh::platform::LibraryKind;
using vh::platform::Machine;
using Image = std::vector<unsigned char>;

// Writes the low width bytes of value at offset at, lowest byte first unless bigEndian is set.
// Nothing is bounds-checked, so at + width must lie inside the image. Bytes not written keep the
// zero they were created with.
void Put(Image& image, std::size_t at, std::uint64_t value, int width, bool bigEndian = false) {
  for (int i = 0; i < width; ++i) {
    // With width 4 and bigEndian the shifts run 24, 16, 8, 0, so 0x50450000 lands as 'P', 'E', 0,
    // 0.
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    image[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> shift);
  }
}

// Runs the check over an image in memory and returns its answer: empty for a library it accepts,
// otherwise the reason for refusing it.
std::string Check(const Image& image, LibraryKind kind) {
  const vh::platform::ReadAt read = [&image](std::uint64_t offset, void* out, std::size_t n) {
    // The length is compared with what is left after offset rather than added to it, so a huge
    // offset taken from a damaged header cannot wrap round and pass.
    if (offset > image.size() || n > image.size() - offset) {
      return false;
    }
    std::memcpy(out, image.data() + offset, n);
    return true;
  };
  return vh::platform::CheckLibraryImage(read, image.size(), kind);
}

// Takes its own copy and keeps the first size bytes; the header fields still describe the full
// length, which is what makes the image truncated.
Image Cut(Image image, std::size_t size) {
  image.resize(size);
  return image;
}

// A shared object: its header, a loaded segment and the dynamic section.
Image Elf() {
  Image e(4096);
  const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
  std::memcpy(e.data(), ident, sizeof ident);
  Put(e, 16, 3, 2);   // ET_DYN
  Put(e, 18, 62, 2);  // x86-64
  Put(e, 20, 1, 4);   // version
  Put(e, 32, 64, 8);  // program headers
  Put(e, 54, 56, 2);  // their size
  Put(e, 56, 2, 2);   // and number
  Put(e, 64, 1, 4);   // PT_LOAD
  // The segment starts at file offset 0 and holds 4096 bytes, exactly the whole image, so any cut
  // leaves it reaching past the end.
  Put(e, 64 + 32, 4096, 8);
  // The size in memory may exceed the size in the file; the rest is zero-filled when loaded.
  Put(e, 64 + 40, 8192, 8);
  // The second program header starts at 64 + 56 = 120.
  Put(e, 120, 2, 4);  // PT_DYNAMIC
  Put(e, 120 + 8, 1024, 8);
  Put(e, 120 + 32, 256, 8);
  Put(e, 120 + 40, 256, 8);
  return e;
}

// A DLL: DOS stub, PE header, a PE32+ optional header and one section.
Image Pe() {
  Image p(1024);
  p[0] = 'M';
  p[1] = 'Z';
  // The DOS stub's pointer to the PE signature; the offsets from 64 on follow from it.
  Put(p, 0x3c, 64, 4);
  Put(p, 64, 0x50450000, 4, true);
  Put(p, 68, 0x8664, 2);
  Put(p, 70, 1, 2);       // sections
  Put(p, 84, 240, 2);     // optional header size
  Put(p, 86, 0x2022, 2);  // a DLL
  Put(p, 88, 0x20b, 2);   // PE32+
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header: 64 + 24 + 240 = 328.
  const std::size_t section = 64 + 24 + 240;
  Put(p, section + 16, 512, 4);
  // 512 bytes of data at file offset 512 end at 1024, the image's last byte, so a cut to 800 is
  // noticed.
  Put(p, section + 20, 512, 4);
  return p;
}

// A dynamic library with one segment command.
Image MachO(std::uint64_t cpu = 0x0100000c) {
  Image m(4096);
  Put(m, 0, 0xfeedfacf, 4);
  Put(m, 4, cpu, 4);
  Put(m, 12, 6, 4);   // MH_DYLIB
  Put(m, 16, 1, 4);   // commands
  Put(m, 20, 72, 4);  // their bytes
  Put(m, 32, 0x19, 4);
  Put(m, 36, 72, 4);
  // The segment's size in the file; its file offset stays 0, so it covers all 4096 bytes.
  Put(m, 32 + 48, 4096, 8);
  return m;
}

// A universal file of an x86-64 and an arm64 slice.
Image Universal() {
  // The outer header is big-endian, while the slices keep their own little-endian headers. Its
  // 20-byte entries start at 8 and 28, each with the slice's offset at +8 and size at +12. The
  // arm64 slice ends at 8192 + 4096 = 12288.
  Image u(8192 + 4096);
  Put(u, 0, 0xcafebabe, 4, true);
  Put(u, 4, 2, 4, true);
  Put(u, 8, 0x01000007, 4, true);
  Put(u, 16, 4096, 4, true);
  Put(u, 20, 4096, 4, true);
  Put(u, 28, 0x0100000c, 4, true);
  Put(u, 36, 8192, 4, true);
  Put(u, 40, 4096, 4, true);
  const Image x86 = MachO(0x01000007);
  const Image arm = MachO();
  std::copy(x86.begin(), x86.end(), u.begin() + 4096);
  std::copy(arm.begin(), arm.end(), u.begin() + 8192);
  return u;
}

// Applies edit to a copy, so each case changes one field of an otherwise valid image.
template <typename Edit>
Image Edited(Image image, Edit edit) {
  edit(image);
  return image;
}

TEST(LibraryHeaders, EachSystemsLibrariesPassAndWhatWouldFaultTheLoaderDoesNot) {
  constexpr LibraryKind kLinux{LibraryFormat::Elf, Machine::X86_64};
  constexpr LibraryKind kWindows{LibraryFormat::Pe, Machine::X86_64};
  constexpr LibraryKind kMac{LibraryFormat::MachO, Machine::Arm64};
  const struct {
    const char* what;
    Image image;
    // What the loading system expects, which may differ from what the image holds.
    LibraryKind kind;
    // Empty where the library must pass, otherwise how the refusal must begin.
    std::string answer;
  } cases[] = {
      {"ELF", Elf(), kLinux, ""},
      {"ELF cut in its header", Cut(Elf(), 40), kLinux, "truncated: its headers reach byte 64"},
      {"ELF cut in a segment", Cut(Elf(), 2000), kLinux, "truncated: a segment reaches byte 4096"},
      {"ELF for arm64", Elf(), {LibraryFormat::Elf, Machine::Arm64}, "built for x86-64, not arm64"},
      {"ELF executable", Edited(Elf(), [](Image& e) { Put(e, 16, 2, 2); }), kLinux,
       "an executable"},
      {"ELF without dynamic section", Edited(Elf(), [](Image& e) { Put(e, 120, 6, 4); }), kLinux,
       "no dynamic section"},
      {"ELF on Windows", Elf(), kWindows, "a library of another system (ELF)"},
      {"PE", Pe(), kWindows, ""},
      {"PE cut", Cut(Pe(), 800), kWindows, "truncated: a section reaches byte 1024"},
      {"PE for arm64", Edited(Pe(), [](Image& p) { Put(p, 68, 0xaa64, 2); }), kWindows,
       "built for arm64, not x86-64"},
      {"PE executable", Edited(Pe(), [](Image& p) { Put(p, 86, 0x22, 2); }), kWindows,
       "an executable"},
      {"PE32", Edited(Pe(), [](Image& p) { Put(p, 88, 0x10b, 2); }), kWindows, "a 32-bit library"},
      {"Mach-O", MachO(), kMac, ""},
      {"Mach-O cut", Cut(MachO(), 2000), kMac, "truncated: a segment reaches byte 4096"},
      {"Mach-O for x86-64", MachO(0x01000007), kMac, "built for x86-64, not arm64"},
      {"Mach-O executable", Edited(MachO(), [](Image& m) { Put(m, 12, 2, 4); }), kMac,
       "an executable"},
      {"Mach-O commands past their end", Edited(MachO(), [](Image& m) { Put(m, 36, 4000, 4); }),
       kMac, "its load commands run past their end"},
      {"universal", Universal(), kMac, ""},
      {"universal, its arm64 slice cut", Cut(Universal(), 10000), kMac,
       "truncated: a slice reaches byte 12288"},
      {"text", Image{'h', 'e', 'l', 'l', 'o'}, kLinux, "no library header"},
      {"empty", Image{}, kLinux, "an empty file"},
  };
  for (const auto& c : cases) {
    const std::string answer = Check(c.image, c.kind);
    // Empty answers need their own comparison: every string starts with the empty string, so the
    // prefix test below would let a refusal through.
    if (c.answer.empty()) {
      EXPECT_EQ(answer, "") << c.what;
    } else {
      // rfind from position 0 can only match at the very start, so this is a prefix test; the full
      // answer may go on after the phrase.
      EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << c.what << ": " << answer;
    }
  }
}

}  // namespace
}  // namespace hostile
