/*
 * Writes image buffers to PNG and EXR files, reads them back and compares the samples, then checks
 * what a failed write or read reports and leaves behind. WriteImage gives back an empty string on
 * success and a one-line reason otherwise; ReadImage gives a value that tests false and fills the
 * error string. The fixture's folder holds the files, and the tests that compare its listing need
 * it to start empty. Tests that depend on EXR output skip when the build has no OpenEXR. One test
 * lowers the file size limit of the whole process, so it has to put that back before anything else
 * writes.
 */
#include "imageio/image_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>

#include "support/test_folder.h"

namespace vh::img {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ImageIoTest : public vapora_test::TestFolder {
 protected:
  // Gives bare file names, so a test can compare them with literals. Directory iteration has no
  // fixed order, so the comparisons here are with an empty list or a single name; a longer list
  // would need sorting first.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename());
    }
    return names;
  }
};

// Binary mode keeps the bytes as stored, which the before-and-after comparison of a failed write
// relies on. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every sample a PNG must clamp, round or zero, spread over distinct pixels
// so that a swapped row or channel order shows too.
const std::vector<double> kAwkwardSamples = {
    -1.0, 0.0, 0.25, 0.5, 1.0 / 3.0, 0.999, 1.0, 2.0, kNaN, kInf, -kInf, 0.75,
};

// The value a PNG sample should read back as, with maximum the highest code of the bit depth. NaN
// needs its own test because every ordered comparison with it is false; positive infinity is
// brought to 1 by the min. For example 0.25 at 8 bits is 63.75, which rounds to code 64 and comes
// back as 64/255, and 0.5 is 127.5, which rounds away from zero to 128.
double PngExpectation(double v, double maximum) {
  if (std::isnan(v) || v <= 0.0) {
    return 0.0;
  }
  return std::round(std::min(v, 1.0) * maximum) / maximum;
}

TEST_F(ImageIoTest, PngRoundTripClampsAndRoundsAtBothDepths) {
  for (const int channels : {3, 4}) {
    for (const int bits : {8, 16}) {
      for (const bool asFloat : {false, true}) {
        SCOPED_TRACE(testing::Message() << channels << " channels, " << bits << " bits, "
                                        << (asFloat ? "float" : "double"));
        const int width = 4;
        // One row for each awkward sample: the index y + x + c moves on by one per row, so every
        // column and channel meets the complete list.
        const int height = static_cast<int>(kAwkwardSamples.size());
        ImageBuffer image = asFloat ? ImageBuffer::Floats(width, height, channels)
                                    : ImageBuffer::Doubles(width, height, channels);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
              const std::size_t k = static_cast<std::size_t>(y + x + c) % kAwkwardSamples.size();
              image.set(x, y, c, kAwkwardSamples[k]);
            }
          }
        }
        const fs::path path = dir_ / "out.png";
        ASSERT_EQ(WriteImage(path, image, {bits}), "");
        std::string error;
        const auto back = ReadImage(path, error);
        ASSERT_TRUE(back) << error;
        ASSERT_EQ(back->width, width);
        ASSERT_EQ(back->height, height);
        ASSERT_EQ(back->channels, channels);
        const double maximum = bits == 16 ? 65535.0 : 255.0;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
              const std::size_t k = static_cast<std::size_t>(y + x + c) % kAwkwardSamples.size();
              // A float buffer holds the narrowed sample, so the expectation starts from the same
              // narrowed value and not from the double in the list.
              const double written =
                  asFloat ? static_cast<float>(kAwkwardSamples[k]) : kAwkwardSamples[k];
              // The comparison is exact: the reader has to return the code divided by the maximum
              // in double precision, as a quotient rounded to float would differ for codes such as
              // 128/255.
              ASSERT_EQ(back->get(x, y, c), PngExpectation(written, maximum))
                  << "pixel " << x << "," << y << " channel " << c;
            }
          }
        }
      }
    }
  }
}

TEST_F(ImageIoTest, ExrKeepsNegativeOverRangeAndNonFiniteSamples) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  const std::vector<float> samples = {-2.5f,
                                      0.0f,
                                      -0.0f,
                                      1e-40f,  // subnormal
                                      1.0f,
                                      17.25f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      3e38f,
                                      0.1f,
                                      -7.0f};
  for (const int channels : {3, 4}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    const int width = 3;
    const int height = static_cast<int>(samples.size());
    ImageBuffer image = ImageBuffer::Doubles(width, height, channels);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
          // The row step of 7 shares no factor with the 12 samples, so over the 12 rows each
          // column and channel goes through all of them. For x = 0 and c = 0 the indices start 0,
          // 7, 2, 9. The floats widen to double without loss, so narrowing them again on the way
          // to the file must give the same values.
          image.set(x, y, c, samples[static_cast<std::size_t>(y * 7 + x * 3 + c) % samples.size()]);
        }
      }
    }
    // The upper-case extension also checks that the format is chosen without regard to case.
    const fs::path path = dir_ / "out.EXR";
    ASSERT_EQ(WriteImage(path, image), "");
    std::string error;
    const auto back = ReadImage(path, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->channels, channels);
    ASSERT_EQ(back->height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
          const float want = samples[static_cast<std::size_t>(y * 7 + x * 3 + c) % samples.size()];
          const double got = back->get(x, y, c);
          // NaN is unequal to itself, so it needs its own check. The sign bit is compared apart
          // from the value because -0.0 == 0.0 would hide a lost sign.
          if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got));
          } else {
            EXPECT_EQ(got, want);
            EXPECT_EQ(std::signbit(got), std::signbit(want));
          }
        }
      }
    }
  }
}

// Every lossless compression, and the default, gives back exactly the
// floats (or halves) written, odd values included, in RGB and RGBA, from a
// single pixel to blocks of lines cut short at the end.
TEST_F(ImageIoTest, EveryLosslessExrCompressionRoundTripsExactly) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  // NaN is left out of this list. 65504 is the largest finite half and 6e-8 lies close to the
  // smallest subnormal one, while 3e38 fits a float but becomes infinity as a half.
  const double odd[] = {-2.5,
                        0.0,
                        -0.0,
                        1e-40,
                        1.0,
                        17.25,
                        0.1,
                        -7.0,
                        3e38,
                        1.0 / 3.0,
                        std::numeric_limits<double>::infinity(),
                        65504.0,
                        6e-8};
  // 45 lines make ZIP blocks of 16, 16 and 13 lines, so the last is cut short; 3 lines do not fill
  // even one block.
  const struct { int width, height; } sizes[] = {{1, 1}, {17, 3}, {67, 45}};
  for (const bool half : {false, true}) {
    for (const ExrCompression compression :
         {ExrCompression::None, ExrCompression::Zip, ExrCompression::Zips, ExrCompression::Piz,
          ExrCompression::Auto}) {
      for (const auto& size : sizes) {
        for (const int channels : {3, 4}) {
          SCOPED_TRACE(testing::Message()
                       << ExrCompressionName(compression) << (half ? " half " : " ") << size.width
                       << "x" << size.height << "x" << channels);
          WriteOptions options;
          options.exrCompression = compression;
          options.exrHalf = half;
          options.threads = 3;
          // The buffer takes the sample type that is stored for these options, so any rounding to
          // float or half happens in set, before the write, and the file can be held to an exact
          // match.
          ImageBuffer image = ImageBuffer::Unset(StorageFor(ImageFormat::Exr, options), size.width,
                                                 size.height, channels);
          for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
              for (int c = 0; c < channels; ++c) {
                // The factor grows with x, so repeats of a sample along a row differ a little. At
                // the widest, x = 66, it is 1.066, and 3e38 becomes about 3.2e38, still finite as
                // a float.
                image.set(x, y, c,
                          odd[static_cast<std::size_t>(x * 5 + y * 3 + c) % std::size(odd)] *
                              (1.0 + x * 1e-3));
              }
            }
          }
          const fs::path path = dir_ / "out.exr";
          ASSERT_EQ(WriteImage(path, image, options), "");
          std::string error;
          const auto back = ReadImage(path, error);
          ASSERT_TRUE(back) << error;
          ASSERT_EQ(back->width, image.width);
          ASSERT_EQ(back->height, image.height);
          ASSERT_EQ(back->channels, channels);
          // Brings what was read to the type that was written, so the two byte strings have the
          // same element size. Comparing bytes rather than values also tells -0.0 from 0.0.
          const ImageBuffer read = Converted(*back, image.type());
          const auto bytes = [](const ImageBuffer& b) {
            return std::visit(
                [](const auto& v) {
                  return std::string(reinterpret_cast<const char*>(v.data()),
                                     v.size() * sizeof v[0]);
                },
                b.samples);
          };
          ASSERT_TRUE(bytes(read) == bytes(image)) << "the samples changed";
        }
      }
    }
  }
  // Dwaa is lossy, so it is missing from the exact round trips above and only its mapping to
  // itself is checked.
  for (const ExrCompression c : {ExrCompression::None, ExrCompression::Zip, ExrCompression::Zips,
                                 ExrCompression::Piz, ExrCompression::Dwaa}) {
    EXPECT_EQ(WrittenExrCompression(c), c);
  }
  EXPECT_EQ(WrittenExrCompression(ExrCompression::Auto), ExrCompression::Zip);
}

TEST_F(ImageIoTest, DoubleSamplesBeyondFloatRangeBecomeInfinityInExr) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  ImageBuffer image = ImageBuffer::Doubles(1, 1, 3);
  image.set(0, 0, 0, 1e300);
  image.set(0, 0, 1, -1e300);
  image.set(0, 0, 2, 0.1);
  const fs::path path = dir_ / "big.exr";
  ASSERT_EQ(WriteImage(path, image), "");
  std::string error;
  const auto back = ReadImage(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->get(0, 0, 0), kInf);
  EXPECT_EQ(back->get(0, 0, 1), -kInf);
  // 0.1 has no exact float, so the value read back is the nearest float widened to double, which
  // is not equal to the double 0.1.
  EXPECT_EQ(back->get(0, 0, 2), static_cast<double>(0.1f));
}

TEST_F(ImageIoTest, RejectedWritesNameTheFileAndCreateNothing) {
  const ImageBuffer good = ImageBuffer::Doubles(2, 2, 3);
  ImageBuffer shortBuffer = ImageBuffer::Doubles(2, 2, 3);
  // Leaves 11 samples where 2 x 2 x 3 needs 12, while width, height and channels still claim the
  // full size.
  std::get<SampleVector<double>>(shortBuffer.samples).pop_back();
  const struct {
    std::string file;
    ImageBuffer image;
    int bits;
    std::string reason;
  } cases[] = {
      {"a.tif", good, 8, "unknown image format '.tif' (use .png or .exr)"},
      {"noextension", good, 8, "unknown image format '' (use .png or .exr)"},
      {"a.png", ImageBuffer::Doubles(0, 4, 3), 8, "the image is empty (0x4)"},
      {"a.exr", ImageBuffer::Doubles(2, 2, 2), 8, "3 or 4 channels expected, got 2"},
      {"a.png", shortBuffer, 8, "the buffer holds 11 samples, 2x2x3 needs 12"},
      {"a.png", good, 12, "PNG bits per channel must be 8 or 16, not 12"},
      {"missing/a.png", good, 8, "No such file or directory"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir_ / c.file;
    EXPECT_EQ(WriteImage(path, c.image, {c.bits}),
              "cannot write '" + path.string() + "': " + c.reason);
  }
  // Looked at once after all the cases: a target, a temporary or a newly made "missing" folder
  // from any of them would show here.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ImageIoTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // Noise does not compress, so the new image cannot fit under the size limit
  // that stands in for a full disk.
  ImageBuffer noise = ImageBuffer::Doubles(64, 64, 4);
  // A linear congruential generator with a fixed seed gives the same noise on every run. The shift
  // keeps the upper 24 of 32 bits, and dividing by 2^24 brings them into 0 up to but not including
  // 1.
  unsigned state = 12345;
  for (auto& v : std::get<SampleVector<double>>(noise.samples)) {
    state = state * 1103515245u + 12345u;
    v = static_cast<double>(state >> 8) / 16777216.0;
  }
  for (const std::string file : {"old.png", "old.exr"}) {
    SCOPED_TRACE(file);
    if (file == "old.exr" && !vh::img::OpenExrAvailable()) {
      continue;  // this build has no OpenEXR
    }
    const fs::path path = dir_ / file;
    ASSERT_EQ(WriteImage(path, ImageBuffer::Doubles(1, 1, 3)), "");
    const std::string before = ReadBytes(path);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails with EFBIG instead, and that is the error text expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The noise has
    // 64 x 64 x 4 = 16384 samples, 32768 bytes at 16 bits each, far above 4096, while the 1x1
    // image written before it fits.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = WriteImage(path, noise, {16});
    // Limit and handler are restored before the checks, so that a failing check cannot leave the
    // rest of the test program under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_THAT(error, StartsWith("cannot write '" + path.string() + "': "));
    EXPECT_THAT(error, HasSubstr(std::strerror(EFBIG)));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Entries(), std::vector<fs::path>{file});
    // Clears the folder for the next pass, whose listing must hold its own file alone.
    fs::remove(path);
  }
}

TEST_F(ImageIoTest, WriteReplacesAnExistingImage) {
  const fs::path path = dir_ / "x.png";
  ImageBuffer white = ImageBuffer::Floats(2, 1, 3);
  std::get<SampleVector<float>>(white.samples).assign(6, 1.0f);
  // The first image is larger and has another channel count, so a size left over from it would
  // show in what is read back.
  ASSERT_EQ(WriteImage(path, ImageBuffer::Doubles(5, 5, 4)), "");
  ASSERT_EQ(WriteImage(path, white), "");
  std::string error;
  const auto back = ReadImage(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->get(1, 0, 2), 1.0);
  EXPECT_EQ(Entries(), std::vector<fs::path>{"x.png"});
}

TEST_F(ImageIoTest, WritingOverAFolderFailsAndLeavesNoTemporary) {
  // A folder already has the target's name, and a regular file cannot take its place. The exact
  // reason is left open; the listing must still show the folder and nothing else.
  fs::create_directory(dir_ / "taken.png");
  EXPECT_THAT(WriteImage(dir_ / "taken.png", ImageBuffer::Doubles(1, 1, 3)),
              StartsWith("cannot write '" + (dir_ / "taken.png").string() + "': "));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"taken.png"});
}

TEST_F(ImageIoTest, ReadFailuresAreOneLine) {
  std::ofstream(dir_ / "text.png") << "not an image\n";
  std::ofstream(dir_ / "text.exr") << "not an image either\n";
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"absent.png", "No such file or directory"},
      {"text.png", ""},
      {"text.exr", ""},
      {"text.bmp", "unknown image format '.bmp'"},
  };
  // text.bmp is never created, so its expected reason can only come from judging the extension
  // before the file is looked for.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_FALSE(ReadImage(dir_ / c.file, error));
    EXPECT_THAT(error, StartsWith("cannot read '" + (dir_ / c.file).string() + "': "));
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace vh::img
