#include "imageio/image_buffer.h"

#include <type_traits>

namespace vh::img {

namespace {

std::size_t Area(int width, int height, int channels) {
  if (width <= 0 || height <= 0 || channels <= 0) {
    return 0;
  }
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(channels);
}

}  // namespace

ImageBuffer ImageBuffer::Doubles(int width, int height, int channels) {
  return {width, height, channels, std::vector<double>(Area(width, height, channels), 0.0)};
}

ImageBuffer ImageBuffer::Floats(int width, int height, int channels) {
  return {width, height, channels, std::vector<float>(Area(width, height, channels), 0.0f)};
}

std::size_t ImageBuffer::sampleCount() const {
  return std::visit([](const auto& v) { return v.size(); }, samples);
}

double ImageBuffer::get(int x, int y, int c) const {
  const std::size_t i = index(x, y, c);
  return std::visit([i](const auto& v) { return static_cast<double>(v[i]); }, samples);
}

void ImageBuffer::set(int x, int y, int c, double value) {
  const std::size_t i = index(x, y, c);
  std::visit(
      [i, value](auto& v) {
        v[i] = static_cast<typename std::decay_t<decltype(v)>::value_type>(value);
      },
      samples);
}

}  // namespace vh::img
