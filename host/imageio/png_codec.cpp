#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imageio/codecs.h"
#include "imageio/png_quantise.h"

namespace vh::img::detail {

namespace {

// libpng reports errors by longjmp; the message is kept here and the frames
// that call setjmp hold nothing that needs a destructor.
struct PngErrorState {
  char message[256] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's own writer reports a short write as "Write Error"; the system's
// reason (a full disk, say) is what a user needs.
void WriteToOutput(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<platform::OutputFile*>(png_get_io_ptr(png));
  if (!out->write(data, length)) {
    png_error(png, out->failure().c_str());
  }
}

// The output flushes once, when it is committed.
void FlushOutput(png_structp) {}

// Samples to big-endian PNG rows.
std::vector<png_byte> EncodeRows(const ImageBuffer& image, int bits) {
  const std::uint32_t maximum = bits == 16 ? 65535u : 255u;
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  std::vector<png_byte> data(image.sampleCount() * bytes);
  std::size_t out = 0;
  std::visit(
      [&](const auto& samples) {
        for (const auto sample : samples) {
          const std::uint32_t q = Quantise(static_cast<double>(sample), maximum);
          if (bytes == 2) {
            data[out++] = static_cast<png_byte>(q >> 8);
          }
          data[out++] = static_cast<png_byte>(q & 0xffu);
        }
      },
      image.samples);
  return data;
}

bool WriteRows(platform::OutputFile& out, const ImageBuffer& image, int bits, png_bytep* rows,
               PngErrorState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (state->message[0] == '\0') {
      std::snprintf(state->message, sizeof state->message, "out of memory");
    }
    return false;
  }
  png_set_write_fn(png, &out, WriteToOutput, FlushOutput);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), bits,
               image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// What the reader needs between its two libpng phases.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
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
  png_set_expand(r->png);
  png_set_gray_to_rgb(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  r->width = png_get_image_width(r->png, r->info);
  r->height = png_get_image_height(r->png, r->info);
  r->bits = png_get_bit_depth(r->png, r->info);
  r->channels = png_get_channels(r->png, r->info);
  return true;
}

bool ReadPixels(PngReader* r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r->png))) {
    return false;
  }
  png_read_image(r->png, rows);
  png_read_end(r->png, nullptr);
  return true;
}

}  // namespace

std::string WritePng(platform::OutputFile& out, const ImageBuffer& image, int bitsPerChannel) {
  std::vector<png_byte> data = EncodeRows(image, bitsPerChannel);
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) *
                               static_cast<std::size_t>(image.channels) *
                               static_cast<std::size_t>(bitsPerChannel / 8);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = data.data() + y * rowBytes;
  }
  PngErrorState state;
  if (!WriteRows(out, image, bitsPerChannel, rows.data(), &state)) {
    return state.message;
  }
  return {};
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
        auto& samples = std::get<std::vector<double>>(image->samples);
        const double maximum = r.bits == 16 ? 65535.0 : 255.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
          const unsigned q = bytes == 2 ? (unsigned{data[2 * i]} << 8) | data[2 * i + 1] : data[i];
          samples[i] = static_cast<double>(q) / maximum;
        }
      }
    }
  }
  if (r.png != nullptr) {
    png_destroy_read_struct(&r.png, r.info != nullptr ? &r.info : nullptr, nullptr);
  }
  std::fclose(r.file);
  if (!image) {
    reason = r.state.message[0] != '\0' ? r.state.message : "not a PNG file";
  }
  return image;
}

}  // namespace vh::img::detail
