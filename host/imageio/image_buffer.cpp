/*
 * Builds sample buffers and converts between their storage types, with double as the common form
 * in between. Reads go through the Read overloads and writes through Convert, each picked by
 * visiting the variant, so the rest of the code never names the stored type. set() and Converted()
 * both end in store(), which keeps one conversion rule for single samples and whole images.
 */
#include "imageio/image_buffer.h"

#include <algorithm>
#include <iterator>

#include "imageio/half_float.h"
#include "imageio/png_quantise.h"

namespace vh::img {

namespace {

// A non-positive dimension gives an empty buffer instead of wrapping to a huge size. The factors
// are widened before they are multiplied, so a product beyond the range of int is still right.
std::size_t Area(int width, int height, int channels) {
  if (width <= 0 || height <= 0 || channels <= 0) {
    return 0;
  }
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(channels);
}

// One sample in each storage type, converted the way the file format stores
// it: narrowed to float or half, or quantised for PNG.
double Read(double v) {
  return v;
}
double Read(float v) {
  return static_cast<double>(v);
}
double Read(HalfBits v) {
  return static_cast<double>(detail::HalfToFloat(v.bits));
}
double Read(std::uint8_t v) {
  return static_cast<double>(v) / 255.0;
}
double Read(std::uint16_t v) {
  return static_cast<double>(v) / 65535.0;
}

// Half goes through float first, so a double is rounded twice on its way there. The integer cases
// leave range and rounding to Quantise, given the largest code.
template <class T>
T Convert(double v) {
  if constexpr (std::is_same_v<T, HalfBits>) {
    return {detail::HalfFromFloat(static_cast<float>(v))};
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return static_cast<std::uint8_t>(detail::Quantise(v, 255u));
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return static_cast<std::uint16_t>(detail::Quantise(v, 65535u));
  } else {
    return static_cast<T>(v);
  }
}

// The vector's element type selects the variant's alternative, and ImageBuffer::type() is read
// back from that.
template <class T>
ImageBuffer Make(int width, int height, int channels, SampleVector<T> samples) {
  ImageBuffer image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.samples = std::move(samples);
  return image;
}

}  // namespace

ImageBuffer ImageBuffer::Doubles(int width, int height, int channels) {
  return Make(width, height, channels, SampleVector<double>(Area(width, height, channels), 0.0));
}

ImageBuffer ImageBuffer::Floats(int width, int height, int channels) {
  return Make(width, height, channels, SampleVector<float>(Area(width, height, channels), 0.0f));
}

ImageBuffer ImageBuffer::Unset(SampleType type, int width, int height, int channels) {
  const std::size_t n = Area(width, height, channels);
  switch (type) {
    case SampleType::Double:
      return Make(width, height, channels, SampleVector<double>(n));
    case SampleType::Float:
      return Make(width, height, channels, SampleVector<float>(n));
    case SampleType::Half:
      return Make(width, height, channels, SampleVector<HalfBits>(n));
    case SampleType::UInt8:
      return Make(width, height, channels, SampleVector<std::uint8_t>(n));
    case SampleType::UInt16:
      break;
  }
  // UInt16 leaves the switch by break, so the function returns on every path.
  return Make(width, height, channels, SampleVector<std::uint16_t>(n));
}

std::size_t ImageBuffer::sampleCount() const {
  return std::visit([](const auto& v) { return v.size(); }, samples);
}

double ImageBuffer::get(int x, int y, int c) const {
  const std::size_t i = index(x, y, c);
  return std::visit([i](const auto& v) { return Read(v[i]); }, samples);
}

void ImageBuffer::set(int x, int y, int c, double value) {
  store(index(x, y, c), &value, 1);
}

// The variant is visited once per call, not once per sample. Nothing checks the range: first +
// count must not exceed sampleCount().
void ImageBuffer::store(std::size_t first, const double* values, std::size_t count) {
  std::visit(
      [&](auto& v) {
        using T = typename std::decay_t<decltype(v)>::value_type;
        T* out = v.data() + first;
        for (std::size_t k = 0; k < count; ++k) {
          out[k] = Convert<T>(values[k]);
        }
      },
      samples);
}

ImageBuffer Converted(const ImageBuffer& image, SampleType type) {
  ImageBuffer copy = ImageBuffer::Unset(type, image.width, image.height, image.channels);
  std::visit(
      [&copy](const auto& v) {
        // A fixed batch on the stack avoids a second full-size image of doubles. 600 samples go
        // through as 256, 256 and 88.
        double values[256];
        for (std::size_t first = 0; first < v.size(); first += std::size(values)) {
          const std::size_t count = std::min(std::size(values), v.size() - first);
          for (std::size_t k = 0; k < count; ++k) {
            values[k] = Read(v[first + k]);
          }
          copy.store(first, values, count);
        }
      },
      image.samples);
  return copy;
}

}  // namespace vh::img
