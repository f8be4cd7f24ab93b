// Whole renders of the default scene through the host's preview renderer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "default_scene_golden.h"
#include "render/render_job.h"
#include "render_fixture.h"

namespace {

using namespace render_test;

vh::render::Image RenderColour(VaporaHost& scene, int width, int height, int threads,
                               int tileSize = 32) {
  vh::render::RenderJob job;
  job.document = scene.document;
  job.colour = {scene.node, 0};
  job.width = width;
  job.height = height;
  job.threads = threads;
  job.tileSize = tileSize;
  return vh::render::Render(*scene.host.tables().shader, job);
}

TEST(Render, ManyThreadsGiveTheSameBitsAsOne) {
  VaporaHost scene;
  const vh::render::Image one = RenderColour(scene, 96, 64, 1, 8);
  const vh::render::Image many = RenderColour(scene, 96, 64, 8, 8);
  ASSERT_EQ(one.pixels.size(), many.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < one.pixels.size(); ++i) {
    // Bit equality: the same arithmetic in the same order on every thread.
    if (std::memcmp(&one.pixels[i], &many.pixels[i], sizeof(double)) != 0) {
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
  // Not vacuous: the pattern is there.
  double sum = 0.0;
  for (const double p : one.pixels) {
    sum += p;
  }
  EXPECT_GT(sum, 1.0);
}

TEST(Render, TheDefaultSceneMatchesItsGoldenSamples) {
  std::vector<double> golden;
  std::istringstream text(kDefaultSceneGolden);
  for (double value; text >> value;) {
    golden.push_back(value);
  }
  ASSERT_EQ(golden.size(), 16u * 16u * 3u);

  VaporaHost scene;
  const vh::render::Image image = RenderColour(scene, 16, 16, 1);
  ASSERT_EQ(image.pixels.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    const std::size_t pixel = i / 3;
    // Every build promises these very bits; the golden text holds 17
    // significant digits, which read back to the same double.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(image.pixels[i]),
              std::bit_cast<std::uint64_t>(golden[i]))
        << image.pixels[i] << " instead of " << golden[i] << " at pixel (" << pixel % 16 << ", "
        << pixel / 16 << ") component " << i % 3;
  }
}

}  // namespace
