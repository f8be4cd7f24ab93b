// What render and sweep share about the image they write: the encoding
// options of the command line, and a render straight into the image in the
// sample type the file stores.
#pragma once

#include <string>

#include "command/command_line.h"
#include "command/output_target.h"
#include "imageio/image_buffer.h"
#include "imageio/image_io.h"
#include "render/render_job.h"

namespace vh::command {

struct ImageOutputOptions {
  int bits = 8;
  int pngLevel = vh::img::WriteOptions{}.pngLevel;
  std::string exrCompression{vh::img::ExrCompressionName(vh::img::WriteOptions{}.exrCompression)};
  bool half = false;
  // Which were given: an option that does not apply to the output's format
  // is refused rather than ignored.
  bool bitsGiven = false;
  bool pngLevelGiven = false;
  bool exrCompressionGiven = false;
};

void AddImageOutputOptions(Subcommand& command, ImageOutputOptions& options);

// The write options for these values and encoder threads (0: every core);
// a CommandError for a value out of range.
vh::img::WriteOptions MakeWriteOptions(const ImageOutputOptions& options, int threads);

// The output's format and the sample type to render into for it; a
// CommandError for a name, --format or options the writer would refuse, so
// that the command fails before the render rather than after it.
struct ImagePlan {
  vh::img::ImageFormat format;
  vh::img::SampleType storage;
};
// options, when given, are checked to apply to the format.
ImagePlan PlanImageOutput(const OutputOptions& output, const vh::img::WriteOptions& write,
                          const ImageOutputOptions* options = nullptr);

// Stores a render's rows into an image, converting each on the worker that
// sampled it.
class ImageSink final : public vh::render::PixelSink {
 public:
  explicit ImageSink(vh::img::ImageBuffer& image) : image_(image) {}
  void storeRow(int x, int y, int count, const double* samples) override {
    image_.store(image_.index(x, y, 0), samples,
                 static_cast<std::size_t>(count) * static_cast<std::size_t>(image_.channels));
  }

 private:
  vh::img::ImageBuffer& image_;
};

}  // namespace vh::command
