// vapora-identity: the cross-build identity check's two halves.
//   dump     runs the fixed cases on this build and writes every value
//   compare  reads the dumps of several builds and reports, bit for bit,
//            what differs from the first (the reference) and why
//   images   compares two images sample by sample (the renders that
//            vapora-host itself wrote on each build)
// Exit status: 0 when everything agrees or every difference comes from the
// platform's maths library, 1 otherwise, 2 for bad input.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>

#include "command/command_error.h"
#include "command/session.h"
#include "identity/cases.h"
#include "identity/compare.h"
#include "identity/dump.h"
#include "imageio/image_io.h"

namespace {

using vh::command::CommandError;
namespace identity = vh::identity;

// CLI11 writes straight into these fields when main parses the command line, so the initial values
// are what an option left out keeps. An empty plugin stands for the default folder, and a size of
// 0 keeps the size each render case brings.
struct DumpOptions {
  std::string cases;
  std::string source = ".";
  std::string plugin;
  std::string build;
  std::string output;
  int size = 0;
};

int RunDump(const DumpOptions& options) {
  std::string error;
  std::optional<identity::Cases> cases = identity::ReadCases(options.cases, options.source, error);
  if (!cases) {
    throw CommandError(error);
  }
  // Zero or a negative size leaves the cases as read; a positive one replaces the size of every
  // render case, so dumps are only comparable when each build was given the same value.
  if (options.size > 0) {
    for (identity::RenderCase& render : cases->renders) {
      render.size = options.size;
    }
  }
  const std::filesystem::path plugin = options.plugin.empty()
                                           ? vh::command::DefaultPluginPath()
                                           : std::filesystem::path(options.plugin);
  const identity::Dump dump = identity::RunCases(*cases, plugin, options.build);
  std::ofstream out(options.output, std::ios::binary);
  identity::WriteDump(out, dump);
  // Closing before the test flushes what is still buffered, so a write that fails at the last
  // moment shows in the stream's state. A file that could not be opened fails the same test, which
  // is why the open itself is not checked.
  out.close();
  if (!out) {
    throw CommandError("cannot write '" + options.output + "'");
  }
  std::size_t values = 0;
  for (const identity::CaseValues& c : dump.cases) {
    values += c.values.size();
  }
  std::printf("%s: %zu cases, %zu values\n", options.build.c_str(), dump.cases.size(), values);
  return 0;
}

// Turns both ways a dump can fail, a file that does not open and contents that do not parse, into
// a CommandError, so RunCompare handles complete dumps only.
identity::Dump Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw CommandError("cannot read '" + file + "'");
  }
  std::string error;
  std::optional<identity::Dump> dump = identity::ReadDump(in, file, error);
  if (!dump) {
    throw CommandError(error);
  }
  // Dereferencing the optional gives an lvalue, so without the move the whole dump would be copied
  // on return.
  return std::move(*dump);
}

// Needs at least one file, since front() on an empty list is undefined; main's option demands two.
int RunCompare(const std::vector<std::string>& files) {
  const identity::Dump reference = Load(files.front());
  std::size_t values = 0;
  for (const identity::CaseValues& c : reference.cases) {
    values += c.values.size();
  }
  std::printf("reference %s: %zu cases, %zu values\n", reference.build.c_str(),
              reference.cases.size(), values);
  bool explained = true;
  // Starts at 1 because files[0] is the reference. Each other dump is a temporary that goes at the
  // end of its statement, so however many files are given, one at a time is held beside the
  // reference.
  for (std::size_t i = 1; i < files.size(); ++i) {
    const identity::Comparison comparison = identity::Compare(reference, Load(files[i]));
    std::printf("  %s\n", identity::Summary(comparison).c_str());
    // One unexplained difference keeps this false for good, but the loop goes on so that every
    // build still gets its summary line.
    explained = explained && comparison.explained();
  }
  if (!explained) {
    std::printf("FAILED: a difference that the platform's maths library does not explain\n");
  }
  return explained ? 0 : 1;
}

int RunImages(const std::string& a, const std::string& b) {
  std::string error;
  const auto first = vh::img::ReadImage(a, error);
  // The second image is read only if the first was, so error still holds the first failure's text
  // when it is thrown below.
  const auto second = first ? vh::img::ReadImage(b, error) : std::nullopt;
  if (!first || !second) {
    throw CommandError(error);
  }
  // The loop below takes its bounds from the first image and indexes both with them, so unequal
  // shapes have to leave here. They count as a difference, status 1, and not as bad input.
  if (first->width != second->width || first->height != second->height ||
      first->channels != second->channels) {
    std::printf("%s and %s differ in size\n", a.c_str(), b.c_str());
    return 1;
  }
  std::size_t differing = 0;
  for (int y = 0; y < first->height; ++y) {
    for (int x = 0; x < first->width; ++x) {
      for (int c = 0; c < first->channels; ++c) {
        differing += first->get(x, y, c) != second->get(x, y, c) ? 1 : 0;
      }
    }
  }
  std::printf("%s: %zu samples, %zu differ from %s\n", b.c_str(), first->sampleCount(), differing,
              a.c_str());
  return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vapora-identity: compare what different builds of Vapora compute, bit for bit"};
  // Exactly one subcommand must be given, which is what lets the last return in the try block
  // assume images without asking.
  app.require_subcommand(1);

  DumpOptions dump;
  CLI::App* dumpCommand = app.add_subcommand("dump", "run the fixed cases and write every value");
  dumpCommand->add_option("--cases", dump.cases, "the case file (JSON)")->required();
  dumpCommand->add_option("--source", dump.source, "the folder scene paths are relative to");
  dumpCommand->add_option("--plugin", dump.plugin, "plug-in folder (default: the build's)");
  dumpCommand->add_option("--build", dump.build, "this build's name, one word")->required();
  dumpCommand->add_option("--size", dump.size, "render every scene at this size instead");
  dumpCommand->add_option("-o,--output", dump.output, "the dump file")->required();

  std::vector<std::string> dumps;
  CLI::App* compareCommand =
      app.add_subcommand("compare", "compare dumps with the first one, the reference");
  compareCommand->add_option("dumps", dumps, "REFERENCE OTHER...")->required()->expected(2, -1);

  std::vector<std::string> images;
  CLI::App* imagesCommand = app.add_subcommand("images", "compare two images sample by sample");
  imagesCommand->add_option("images", images, "A B")->required()->expected(2);

  // The macro returns from main itself when parsing fails or help is asked for, so the code below
  // sees complete options: two or more dumps, or exactly two images.
  CLI11_PARSE(app, argc, argv);
  try {
    if (dumpCommand->parsed()) {
      return RunDump(dump);
    }
    if (compareCommand->parsed()) {
      return RunCompare(dumps);
    }
    return RunImages(images[0], images[1]);
  } catch (const CommandError& error) {
    // Bad input ends here with the usage status, while any other standard exception is reported as
    // internal and ends with 1.
    std::fprintf(stderr, "vapora-identity: error: %s\n", error.what());
    return vh::command::kUsageExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vapora-identity: internal error: %s\n", error.what());
    return 1;
  }
}
