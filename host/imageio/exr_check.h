// Whether an OpenEXR file of scan lines, as the command writes it, came out
// whole: its header ends, its offset table names every block of lines, and
// the blocks follow each other, each the one it should be, to the file's
// last byte. OpenEXR itself can leave a block out and still return (a
// compression task that failed for lack of memory), and its reader finds
// that only when it reaches the block, so the file is checked before it is
// put in place. Reads only the header, the table and eight bytes per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vh::img::detail {

// Reads bytes at an offset of the file; false when it cannot.
using ReadBytesAt = std::function<bool(std::uint64_t offset, void* data, std::size_t bytes)>;

// "" when whole, else what is wrong ("block 3 of 128 is missing", ...).
std::string CheckExrWhole(const ReadBytesAt& read, std::uint64_t fileBytes, int height,
                          int linesPerBlock);

}  // namespace vh::img::detail
