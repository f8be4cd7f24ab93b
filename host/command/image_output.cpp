/*
 * Carries the encoding options from the command line to the image writer. AddImageOutputOptions
 * binds each option to its field, MakeWriteOptions checks the values and translates them for the
 * writer, and PlanImageOutput holds them against the output's format to pick the sample type. The
 * parser has to run between the first step and the second, because the fields hold only defaults
 * until then.
 */
#include "command/image_output.h"

#include "command/command_error.h"
#include "command/wording.h"

namespace vh::command {

void AddImageOutputOptions(Subcommand& command, ImageOutputOptions& options) {
  // The callbacks keep a reference to options, so it must outlive the parsing. They are needed
  // because a typed --bits 8 equals the default and could not be told from it by value.
  command.option("--bits", options.bits, "PNG bits per channel: 8 or 16")
      .valueName("8|16")
      .each([&options](const std::string&) { options.bitsGiven = true; });
  command
      .option("--png-level", options.pngLevel,
              "PNG compression level: 0 (fastest, largest) to 9 (slowest, smallest); default 6")
      .valueName("0-9")
      .each([&options](const std::string&) { options.pngLevelGiven = true; });
  command
      .option("--exr-compression", options.exrCompression,
              "OpenEXR compression: auto (default: zip, the fastest to write), piz (smaller "
              "files), zip, zips, none (all lossless) or dwaa (lossy)")
      .valueName("NAME")
      .each([&options](const std::string&) { options.exrCompressionGiven = true; });
  // No such callback here: the default is false, so a true value already means the flag was given.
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
    throw CommandError("--exr-compression must be auto, piz, zip, zips, none or dwaa, not '" +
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

ImagePlan PlanImageOutput(const OutputOptions& output, const vh::img::WriteOptions& write,
                          const ImageOutputOptions* options) {
  const vh::img::ImageFormat format = ImageOutputFormat(output);
  if (options != nullptr) {
    const bool png = format == vh::img::ImageFormat::Png;
    // The first match in this order is the one named: --half and --exr-compression together on a
    // PNG output report --half. The test is on what was typed, so --exr-compression auto is
    // refused for PNG as well.
    const char* misplaced = png && options->half                  ? "--half"
                            : png && options->exrCompressionGiven ? "--exr-compression"
                            : !png && options->bitsGiven          ? "--bits"
                            : !png && options->pngLevelGiven      ? "--png-level"
                                                                  : nullptr;
    if (misplaced != nullptr) {
      throw CommandError(std::string(misplaced) + " applies to " + (png ? "OpenEXR" : "PNG") +
                         " images, and the output " + OutputName(output.name) + " is " +
                         (png ? "PNG" : "OpenEXR"));
    }
  }
  // An empty reason means the writer accepts the combination. This check also covers callers that
  // pass no options and so skip the one above.
  if (const std::string reason = vh::img::CheckWriteOptions(format, write); !reason.empty()) {
    throw CommandError("cannot write '" + output.name + "': " + reason);
  }
  return {format, vh::img::StorageFor(format, write)};
}

}  // namespace vh::command
