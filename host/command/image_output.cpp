#include "command/image_output.h"

#include "command/command_error.h"

namespace vh::command {

void AddImageOutputOptions(Subcommand& command, ImageOutputOptions& options) {
  command.option("--bits", options.bits, "PNG bits per channel: 8 or 16");
  command.option("--png-level", options.pngLevel,
                 "PNG compression level: 0 (fastest, largest) to 9 (slowest, smallest); "
                 "default 6");
  command.option("--exr-compression", options.exrCompression,
                 "OpenEXR compression: piz (default), zip, zips, none (all lossless) or dwaa "
                 "(lossy)");
  command.flag("--half", options.half,
               "OpenEXR in 16-bit half floats: half the size, but lossy (about 3 decimal "
               "digits; values beyond 65504 become infinite)");
}

vh::img::WriteOptions MakeWriteOptions(const ImageOutputOptions& options, int threads) {
  if (options.bits != 8 && options.bits != 16) {
    throw CommandError("--bits must be 8 or 16");
  }
  if (options.pngLevel < 0 || options.pngLevel > 9) {
    throw CommandError("--png-level must be 0 to 9");
  }
  const auto compression = vh::img::ExrCompressionNamed(options.exrCompression);
  if (!compression) {
    throw CommandError("--exr-compression must be piz, zip, zips, none or dwaa, not '" +
                       options.exrCompression + "'");
  }
  vh::img::WriteOptions write;
  write.pngBitsPerChannel = options.bits;
  write.pngLevel = options.pngLevel;
  write.exrCompression = *compression;
  write.exrHalf = options.half;
  write.threads = threads;
  return write;
}

vh::img::SampleType OutputStorage(const std::string& output, const vh::img::WriteOptions& write) {
  if (std::string failure = vh::img::CheckWritePath(output, write); !failure.empty()) {
    throw CommandError(failure);
  }
  return vh::img::StorageFor(*vh::img::ImageFormatOf(output), write);
}

}  // namespace vh::command
