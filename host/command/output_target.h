// Where a subcommand's file goes (-o FILE, or - for standard output), in
// which format, and whether an existing file may be replaced. Everything
// that can be told before the work is told then: the format, and that the
// file can be written at all (the output is opened before rendering).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "command/command_line.h"
#include "imageio/image_io.h"
#include "platform/output_file.h"

namespace vh::command {

struct OutputOptions {
  std::string name;    // -o; "-" is standard output
  std::string format;  // --format; empty: by the name's extension
  bool noClobber = false;
};

enum class OutputKind { Image, Scene };

// -o/--output (with its description), --format and -n/--no-clobber.
Option AddOutputOptions(Subcommand& command, OutputOptions& options, OutputKind kind,
                        const std::string& description);

// The image format --format or the name asks for; png for standard output.
// A CommandError for a scene file's name or an unknown format.
img::ImageFormat ImageOutputFormat(const OutputOptions& options);
// A CommandError for an image's name or a format other than json.
void CheckSceneOutput(const OutputOptions& options);

// Opens the output; a CommandError when it cannot be written. Binary data
// (an image) is not sent to a terminal.
std::unique_ptr<platform::OutputFile> OpenOutput(const std::string& name, bool noClobber,
                                                 bool binary);

// Where the command reports what it did: standard error when its output
// goes to standard output.
std::FILE* ReportStream(const platform::OutputFile* out);

}  // namespace vh::command
