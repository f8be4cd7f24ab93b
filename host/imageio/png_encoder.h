// A PNG writer that deflates on many threads and still writes one standard
// zlib stream: the rows are cut into strips of about the same size, each
// strip is filtered and deflated on its own (primed with the 32 KiB of
// filtered rows before it, as one stream would be) and ends on a byte
// boundary, and the strips go out in order as IDAT chunks while the later
// ones are still being deflated. The threads deflate a piece of a strip at a
// time and take the begun strips round in turn, so that strips of very
// different costs end together. The strips depend only on the image's size
// and each is deflated in order, so every thread count writes the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "imageio/image_buffer.h"
#include "imageio/image_records.h"

namespace vh::img::detail {

// The PNG filter types (one for every row).
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The filter that measured best for the bit depth (docs/performance.md).
PngFilter DefaultPngFilter(int bitsPerChannel);

struct PngEncoding {
  int bitsPerChannel = 8;  // 8: samples of UInt8 images; 16: of UInt16 images
  PngFilter filter = PngFilter::None;
  int level = 6;    // zlib's, 0 to 9
  int threads = 1;  // 1 deflates on the calling thread
  // Text records after the colour chunks, which every file has.
  const std::vector<ImageRecord>* records = nullptr;
  const std::function<void(double done)>* progress = nullptr;  // after each strip written
};

// Writes the bytes of the file in order; answers an empty string or why the
// write failed.
using PngByteWriter = std::function<std::string(const std::uint8_t* data, std::size_t size)>;

// Encodes an image of UInt8 (8 bits) or UInt16 (16 bits) samples; answers
// an empty string or the reason of the failure.
std::string EncodePng(const ImageBuffer& image, const PngEncoding& encoding,
                      const PngByteWriter& write);

}  // namespace vh::img::detail
