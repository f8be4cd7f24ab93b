// The command's own OpenEXR writer for ZIP (blocks of 16 lines) and ZIPS
// (single lines), the compressions users write most. Each block is laid out
// as the format stores it (line by line, channel by channel), its bytes
// split into the low and high bytes of each 16-bit word and differenced as
// OpenEXR's ZIP does, and deflated into a zlib stream by libdeflate, on a
// small pool of workers; the writing thread puts the blocks out in order
// and fills in the table of their offsets at the end. OpenEXR reads the
// files back exactly; the blocks depend only on the image, so every thread
// count writes the same bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imageio/exr_output.h"
#include "imageio/image_buffer.h"
#include "imageio/image_records.h"

namespace vh::img::detail {

struct ExrZipWriting {
  bool singleLines = false;  // ZIPS; else ZIP
  int threads = 1;           // 1 deflates on the writing thread
  const std::vector<ImageRecord>* records = nullptr;
  const std::function<void(double done)>* progress = nullptr;  // after each block written
};

// Lines in each block of the file.
inline int ExrZipLinesPerBlock(bool singleLines) {
  return singleLines ? 1 : 16;
}

// Writes an image of Float or Half samples (3 or 4 channels); "" or the
// reason of the failure ("out of memory", the output's own failure).
std::string WriteExrZip(ExrOutput& out, const ImageBuffer& image, const ExrZipWriting& writing);

}  // namespace vh::img::detail
