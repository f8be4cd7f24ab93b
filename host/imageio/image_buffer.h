// An image in memory: interleaved RGB or RGBA samples, row 0 first (the top
// row of the written file). Samples are float or double so that a render
// buffer can be written as it is, without a converted copy.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

namespace vh::img {

struct ImageBuffer {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  std::variant<std::vector<double>, std::vector<float>> samples;

  static ImageBuffer Doubles(int width, int height, int channels);
  static ImageBuffer Floats(int width, int height, int channels);

  std::size_t sampleCount() const;  // of the variant's vector
  std::size_t index(int x, int y, int c) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(channels) +
           static_cast<std::size_t>(c);
  }
  double get(int x, int y, int c) const;
  void set(int x, int y, int c, double value);
};

}  // namespace vh::img
