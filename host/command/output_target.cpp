/*
 * Settles where a subcommand's output goes before any bytes are written. AddOutputOptions ties the
 * flags to an OutputOptions, the two format checks then judge its name and --format as plain text
 * without touching the file system, and OpenOutput turns the name into an open file. A bad name or
 * format ends in a CommandError, a file that cannot be opened or used in an OutputError.
 */
#include "command/output_target.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "command/command_error.h"
#include "platform/process.h"

namespace vh::command {

namespace {

// The last suffix in lower case, dot included: "Out.EXR" gives ".exr", while "-" or a name without
// a dot gives an empty string.
std::string Extension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  // std::tolower is undefined for negative values, so bytes past ASCII go through unsigned char
  // first.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Expects what Extension returns, lower case with the dot. The list is wider than the formats
// written here, so that a scene is not stored under a name like "a.webp".
bool IsImageExtension(const std::string& ext) {
  constexpr const char* kImages[] = {".png", ".exr", ".jpg",  ".jpeg", ".tif", ".tiff",
                                     ".bmp", ".gif", ".webp", ".hdr",  ".tga", ".psd"};
  return std::find(std::begin(kImages), std::end(kImages), ext) != std::end(kImages);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  throw CommandError("cannot write '" + name + "': " + reason);
}

}  // namespace

Option AddOutputOptions(Subcommand& command, OutputOptions& options, OutputKind kind,
                        const std::string& description) {
  Option output = command.option("-o,--output", options.name, description).valueName("FILE");
  command
      .option("--format", options.format,
              kind == OutputKind::Image
                  ? "png or exr (default: by the file's extension; png for -o -)"
                  : "json, the only format of scene files")
      .valueName(kind == OutputKind::Image ? "png|exr" : "json");
  command.flag("-n,--no-clobber", options.noClobber, "never replace an existing file");
  return output;
}

img::ImageFormat ImageOutputFormat(const OutputOptions& options) {
  const std::string ext = Extension(options.name);
  // Tested before --format is looked at, so "scene.json" is refused even with --format png.
  if (ext == ".json") {
    Refuse(options.name, "a .json name is for a scene file; images are .png or .exr");
  }
  const std::optional<img::ImageFormat> byName = img::ImageFormatOf(options.name);
  if (options.format.empty()) {
    if (options.name == "-") {
      return img::ImageFormat::Png;
    }
    if (!byName) {
      Refuse(options.name, "unknown image format '" + ext + "' (use .png or .exr, or --format)");
    }
    return *byName;
  }
  std::optional<img::ImageFormat> asked;
  if (options.format == "png") {
    asked = img::ImageFormat::Png;
  } else if (options.format == "exr") {
    asked = img::ImageFormat::Exr;
  } else {
    throw CommandError("--format " + options.format + ": images are png or exr");
  }
  // The name and --format must agree where both name a format: "a.exr" with --format png is
  // refused. A name that gives no format leaves the choice to --format.
  if (byName && *byName != *asked) {
    Refuse(options.name, "the name says " + ext.substr(1) + ", --format says " + options.format);
  }
  return *asked;
}

// Refuses only known image extensions; "-", "scene.txt" and a name without an extension all pass.
void CheckSceneOutput(const OutputOptions& options) {
  const std::string ext = Extension(options.name);
  if (IsImageExtension(ext)) {
    Refuse(options.name, "a " + ext + " name is for an image; scene files are JSON (.json)");
  }
  if (!options.format.empty() && options.format != "json") {
    throw CommandError("--format " + options.format + ": scene files are json");
  }
}

std::unique_ptr<platform::OutputFile> OpenOutput(const std::string& name, bool noClobber,
                                                 bool binary) {
  std::string reason;
  std::unique_ptr<platform::OutputFile> out = platform::OutputFile::Open(name, noClobber, reason);
  // From here on the failure is the system's answer for this file, kept apart from the
  // CommandError for wrong arguments.
  if (!out) {
    throw OutputError("cannot write '" + name + "': " + reason);
  }
  // By any name (/dev/stderr, /dev/fd/0, /dev/pts/N, a link to one): what
  // the output's descriptor ends at.
  if (binary && out->goesToTerminal()) {
    throw OutputError(
        "cannot write '" + name + "': " +
        (out->isStandardOutput()
             ? "standard output is a terminal; redirect it to a file or a pipe"
             : "it is a terminal, which image bytes would garble; name a file or a pipe"));
  }
  return out;
}

// Keeps the report out of a data stream that takes standard output; with no output at all (null)
// the report goes to stdout.
std::FILE* ReportStream(const platform::OutputFile* out) {
  return out != nullptr && out->isStandardOutput() ? stderr : stdout;
}

}  // namespace vh::command
