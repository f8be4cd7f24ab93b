/*
 * Reads PNG files through libpng into buffers of doubles, and hands writing to EncodePng after
 * matching the sample type to the bit depth. ReadPng opens the file, then runs ReadHeader and
 * ReadPixels in that order on one PngReader, which carries the libpng handles, the image's shape
 * and the error text between them. A libpng error jumps back into whichever of the two is running
 * and makes it return false. ReadPng then releases everything on one common path and turns the
 * stored message into the reason.
 */
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imageio/codecs.h"
#include "imageio/png_encoder.h"
#include "platform/usable_cores.h"

namespace vh::img::detail {

namespace {

// libpng reports errors by longjmp; the message is kept here and the frames
// that call setjmp hold nothing that needs a destructor.
struct PngErrorState {
  char message[256] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  // The "%s" keeps percent signs in the message from being read as a format; longer text is cut to
  // 255 characters.
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// With no handler libpng would print warnings to stderr; this one drops them and reading goes on.
void OnPngWarning(png_structp, png_const_charp) {}

// What the reader needs between its two libpng phases.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng keeps this member's address, so the reader must stay in place while png exists.
  PngErrorState state;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bits = 0;
  int channels = 0;
};

bool ReadHeader(PngReader* r) {
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r->state, OnPngError, OnPngWarning);
  if (r->png == nullptr) {
    std::snprintf(r->state.message, sizeof r->state.message, "out of memory");
    return false;
  }
  r->info = png_create_info_struct(r->png);
  if (r->info == nullptr) {
    std::snprintf(r->state.message, sizeof r->state.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(r->png))) {
    return false;
  }
  png_init_io(r->png, r->file);
  png_read_info(r->png, r->info);
  // Palette, low-bit grey and transparency entries become full channels here, and grey becomes RGB
  // next, so the rows hold 3 or 4 channels of 8 or 16 bits.
  png_set_expand(r->png);
  png_set_gray_to_rgb(r->png);
  png_set_interlace_handling(r->png);
  // Must follow the transformations and precede the getters below, which then describe the
  // converted rows and not the stored ones.
  png_read_update_info(r->png, r->info);
  r->width = png_get_image_width(r->png, r->info);
  r->height = png_get_image_height(r->png, r->info);
  r->bits = png_get_bit_depth(r->png, r->info);
  r->channels = png_get_channels(r->png, r->info);
  return true;
}

bool ReadPixels(PngReader* r, png_bytep* rows) {
  // ReadHeader's jump target ended with its frame, so this phase needs its own.
  if (setjmp(png_jmpbuf(r->png))) {
    return false;
  }
  png_read_image(r->png, rows);
  // Reads on to the end of the file, so an error after the last pixel still fails the whole read.
  png_read_end(r->png, nullptr);
  return true;
}

}  // namespace

// Written by the parallel encoder, which beats libpng's one thread many times
// over at the same size (docs/performance.md); libpng reads.
std::string WritePng(platform::OutputFile& out, const ImageBuffer& image,
                     const WriteOptions& options) {
  const int bits = options.pngBitsPerChannel;
  const SampleType type = bits == 16 ? SampleType::UInt16 : SampleType::UInt8;
  std::optional<ImageBuffer> copy;
  // The encoder takes samples as they are stored, so their type must agree with bits.
  if (image.type() != type) {
    copy = Converted(image, type);
  }
  PngEncoding encoding;
  encoding.bitsPerChannel = bits;
  encoding.filter = DefaultPngFilter(bits);
  encoding.level = options.pngLevel;
  encoding.threads = options.threads > 0 ? options.threads : platform::UsableCores();
  encoding.records = &options.records;
  encoding.progress = &options.progress;
  return EncodePng(copy ? *copy : image, encoding,
                   [&out](const std::uint8_t* data, std::size_t size) {
                     return out.write(data, size) ? std::string() : out.failure();
                   });
}

std::optional<ImageBuffer> ReadPng(const std::string& path, std::string& reason) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (r.file == nullptr) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::optional<ImageBuffer> image;
  if (ReadHeader(&r)) {
    if (r.channels != 3 && r.channels != 4) {
      std::snprintf(r.state.message, sizeof r.state.message, "unsupported channel count %d",
                    r.channels);
    } else if (r.width > 65536 || r.height > 65536) {
      std::snprintf(r.state.message, sizeof r.state.message, "image too large (%ux%u)",
                    static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    } else {
      const std::size_t bytes = static_cast<std::size_t>(r.bits / 8);
      const std::size_t rowBytes = r.width * static_cast<std::size_t>(r.channels) * bytes;
      std::vector<png_byte> data(rowBytes * r.height);
      std::vector<png_bytep> rows(r.height);
      for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = data.data() + y * rowBytes;
      }
      if (ReadPixels(&r, rows.data())) {
        image =
            ImageBuffer::Doubles(static_cast<int>(r.width), static_cast<int>(r.height), r.channels);
        auto& samples = std::get<SampleVector<double>>(image->samples);
        const double maximum = r.bits == 16 ? 65535.0 : 255.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
          // 16-bit samples arrive high byte first: 0x12, 0x34 gives 4660, stored as 4660 / 65535,
          // about 0.0711.
          const unsigned q = bytes == 2 ? (unsigned{data[2 * i]} << 8) | data[2 * i + 1] : data[i];
          samples[i] = static_cast<double>(q) / maximum;
        }
      }
    }
  }
  if (r.png != nullptr) {
    // Also reached after a failure halfway, when info may still be null.
    png_destroy_read_struct(&r.png, r.info != nullptr ? &r.info : nullptr, nullptr);
  }
  std::fclose(r.file);
  if (!image) {
    reason = r.state.message[0] != '\0' ? r.state.message : "not a PNG file";
  }
  return image;
}

}  // namespace vh::img::detail
