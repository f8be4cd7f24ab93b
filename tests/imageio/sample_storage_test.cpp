// An image held in a file's integer sample type reads back as the value each
// integer stands for (the sweep's labels blend into the image through these
// reads), and converts to another type through that value.
#include <gtest/gtest.h>

#include <cstdint>

#include "imageio/image_buffer.h"

namespace vh::img {
namespace {

TEST(SampleStorage, IntegersReadBackAsTheValuesTheyStandFor) {
  for (const auto& [type, maximum] :
       {std::pair{SampleType::UInt8, 255}, {SampleType::UInt16, 65535}}) {
    SCOPED_TRACE(maximum);
    const int step = maximum / 255;  // every byte value, or every 257th word
    ImageBuffer image = ImageBuffer::Unset(type, 256, 1, 3);
    for (int x = 0; x < 256; ++x) {
      for (int c = 0; c < 3; ++c) {
        image.set(x, 0, c, static_cast<double>(x * step) / maximum);
      }
    }
    const ImageBuffer doubles = Converted(image, SampleType::Double);
    for (int x = 0; x < 256; ++x) {
      const double value = static_cast<double>(x * step) / maximum;
      ASSERT_EQ(image.get(x, 0, 1), value) << x;
      ASSERT_EQ(doubles.get(x, 0, 2), value) << x;
    }
  }
}

}  // namespace
}  // namespace vh::img
