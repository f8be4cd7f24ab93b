/*
 * Puts the same bytes through the library check six times, once for each pairing of three formats
 * with two machines, and reports the first answer that holds a line break.
 */
#include <cstring>

#include "fuzz_inputs.h"
#include "platform/dynamic_library_check.h"

namespace vfuzz {

std::string CheckLibraryInput(const std::uint8_t* data, std::size_t size) {
  using vh::platform::LibraryFormat;
  using vh::platform::Machine;
  const vh::platform::ReadAt read = [data, size](std::uint64_t offset, void* out, std::size_t n) {
    // Testing offset first keeps size - offset from wrapping, and no sum is formed that could
    // overflow: with size 10 and offset 8, n = 3 is refused.
    if (offset > size || n > size - offset) {
      return false;
    }
    std::memcpy(out, data + offset, n);
    return true;
  };
  for (const LibraryFormat format : {LibraryFormat::Elf, LibraryFormat::Pe, LibraryFormat::MachO}) {
    for (const Machine machine : {Machine::X86_64, Machine::Arm64}) {
      const std::string answer = vh::platform::CheckLibraryImage(read, size, {format, machine});
      if (answer.find_first_of("\r\n") != std::string::npos) {
        return "an answer of more than one line: " + answer;
      }
    }
  }
  return {};
}

}  // namespace vfuzz
