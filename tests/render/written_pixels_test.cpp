// What vapora-host render writes holds exactly the render's samples in the
// file's type: every lossless OpenEXR compression the floats the samples
// narrow to, --half the half floats of those (the conversion itself is
// checked in tests/imageio), every PNG level the integers the samples
// quantise to; with and without an alpha channel. And the options' bad
// values are refused before anything is rendered.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/render_job_setup.h"
#include "imageio/half_float.h"
#include "imageio/image_io.h"
#include "imageio/png_quantise.h"
#include "render/render_job.h"
#include "support/host_command.h"

namespace {

namespace fs = std::filesystem;
using vapora_test::CommandResult;

constexpr int kWidth = 61;  // two tiles across and down, the last ones partial
constexpr int kHeight = 37;

const std::string kScenes[] = {
    "", std::string(VAPORA_TEST_SOURCE_DIR) + "/cross/identity/scenes/layered-alpha.json"};

// The samples as the renderer computes them, in doubles.
vh::render::Image Reference(const std::string& scene) {
  vh::command::GlobalOptions global;
  global.plugin = VAPORA_TEST_PLUGIN_DIR;
  auto session = vh::command::OpenSession(global);
  vh::command::NodeOptions node;
  node.scene = scene;
  vh::render::RenderJob job = vh::command::MaterialChannelJob(*session, node, 0);
  job.width = kWidth;
  job.height = kHeight;
  job.threads = 2;
  return vh::render::Render(*session->host().tables().shader, job);
}

std::uint32_t Bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

class WrittenPixels : public vapora_test::HostCommandTest {
 protected:
  vh::img::ImageBuffer render(const std::string& scene, const std::string& options,
                              const std::string& name) const {
    std::string arguments = "render ";
    if (!scene.empty()) {
      arguments += "'" + scene + "' ";
    }
    arguments += "-q --threads 3 --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    arguments += " " + options + " -o '" + path(name) + "'";
    const CommandResult r = host(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string error;
    std::optional<vh::img::ImageBuffer> image = vh::img::ReadImage(path(name), error);
    EXPECT_TRUE(image) << error;
    return image ? *image : vh::img::ImageBuffer{};
  }
};

TEST_F(WrittenPixels, OpenExrHoldsTheNarrowedSamplesUnderEveryLosslessCompression) {
  if (!vh::img::OpenExrAvailable()) {
    GTEST_SKIP() << "this build has no OpenEXR";
  }
  for (const std::string& scene : kScenes) {
    const vh::render::Image reference = Reference(scene);
    for (const std::string options :
         {"", "--exr-compression piz", "--exr-compression zip", "--exr-compression zips",
          "--exr-compression none", "--half", "--half --exr-compression none"}) {
      SCOPED_TRACE(scene + " " + options);
      const bool toHalf = options.find("--half") != std::string::npos;
      const vh::img::ImageBuffer image = render(scene, options, "out.exr");
      ASSERT_EQ(image.channels, reference.channels);
      const auto& floats = std::get<vh::img::SampleVector<float>>(image.samples);
      ASSERT_EQ(floats.size(), reference.pixels.size());
      for (std::size_t i = 0; i < floats.size(); ++i) {
        const float narrowed = static_cast<float>(reference.pixels[i]);
        const float expected =
            toHalf ? vh::img::detail::HalfToFloat(vh::img::detail::HalfFromFloat(narrowed))
                   : narrowed;
        ASSERT_EQ(Bits(floats[i]), Bits(expected)) << "sample " << i;
      }
    }
  }
}

TEST_F(WrittenPixels, PngDecodesToTheQuantisedSamplesAtEveryDepthAndLevel) {
  for (const std::string& scene : kScenes) {
    const vh::render::Image reference = Reference(scene);
    for (const std::string options :
         {"", "--png-level 0", "--png-level 9", "--bits 16", "--bits 16 --png-level 1"}) {
      SCOPED_TRACE(scene + " " + options);
      const std::uint32_t maximum = options.find("16") != std::string::npos ? 65535u : 255u;
      const vh::img::ImageBuffer image = render(scene, options, "out.png");
      ASSERT_EQ(image.channels, reference.channels);
      ASSERT_EQ(image.sampleCount(), reference.pixels.size());
      const auto& decoded = std::get<vh::img::SampleVector<double>>(image.samples);
      for (std::size_t i = 0; i < decoded.size(); ++i) {
        const std::uint32_t expected = vh::img::detail::Quantise(reference.pixels[i], maximum);
        ASSERT_EQ(decoded[i], static_cast<double>(expected) / maximum) << "sample " << i;
      }
    }
  }
}

TEST_F(WrittenPixels, BadOutputOptionsAreOneLineBeforeAnyRender) {
  // Each names its output in the folder, where a leftover would show.
  const std::string cases[] = {
      "--png-level 10 -o " + quoted("x.png"),
      "--png-level -1 -o " + quoted("x.png"),
      "--exr-compression lzw -o " + quoted("x.exr"),
      "--bits 12 -o " + quoted("x.png"),
      "-o " + quoted("x.tif"),
      // Options of the other format would be ignored without a word.
      "--bits 16 -o " + quoted("x.exr"),
      "--png-level 9 -o " + quoted("x.exr"),
      "--half -o " + quoted("x.png"),
      "--exr-compression zip -o " + quoted("x.png"),
  };
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    // A plug-in that cannot load shows that nothing got that far.
    const CommandResult r = host("--plugin '" + path("no-plugin") + "' render " + arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.find("plug-in"), std::string::npos) << r.err;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename(), "stderr.txt");
    }
  }
  // The contact sheet takes the same options (OpenEXR's where the build has it).
  std::vector<std::string> sheets = {"--bits 16 --png-level 1 -o " + quoted("sheet.png")};
  if (vh::img::OpenExrAvailable()) {
    sheets.push_back("--half --exr-compression none -o " + quoted("sheet.exr"));
  }
  for (const std::string& options : sheets) {
    const CommandResult sheet =
        host("sweep --vary VAPORA_SCALE=1:2:2 --cell 16 --title '' " + options);
    EXPECT_EQ(sheet.exitCode, 0) << sheet.err;
  }
  EXPECT_TRUE(fs::exists(path("sheet.png")));
  EXPECT_EQ(fs::exists(path("sheet.exr")), vh::img::OpenExrAvailable());
  const CommandResult misplaced =
      host("sweep --vary VAPORA_SCALE=1:2:2 --half -o " + quoted("misplaced.png"));
  EXPECT_EQ(misplaced.err, "vapora-host: error: --half applies to OpenEXR images, and the output " +
                               path("misplaced.png") + " is PNG\n");
  EXPECT_FALSE(fs::exists(path("misplaced.png")));
}

}  // namespace
