// A pass of several pictures: each picture gets exactly the samples a render
// of it alone gives, whatever the groups and the threads, and every group's
// shaders are prepared once and released before the next group opens.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "render/render_job.h"
#include "render_fixture.h"

namespace {

using namespace render_test;

// Renders five pictures in one pass and compares each, byte for byte, with a render of that
// picture alone on one thread. A source hands the pictures out in groups, and each picture's
// samples land in its own in-memory sink. The fixture builds nodes, pictures and sinks; the tests
// then drive the pass and read the sinks, the source's list of groups and the nodes' prepare and
// release counters. A second test lets a group fail to open and checks that the counters still
// balance.
constexpr int kWidth = 24;
constexpr int kHeight = 20;

class ImageSink final : public vh::render::PixelSink {
 public:
  // Every sample starts at -1, so a pixel the pass never stores shows up in the comparison instead
  // of passing as black.
  explicit ImageSink(int channels)
      : channels_(channels), pixels_(static_cast<std::size_t>(kWidth * kHeight * channels), -1.0) {}
  void storeRow(int x, int y, int count, const double* samples) override {
    // Offsets count doubles: with 3 channels, x = 8 and y = 1 start at (24 + 8) * 3 = 96. Nothing
    // is bounds-checked, so x + count must stay within kWidth.
    std::memcpy(&pixels_[static_cast<std::size_t>((y * kWidth + x) * channels_)], samples,
                sizeof(double) * static_cast<std::size_t>(count * channels_));
  }
  const std::vector<double>& pixels() const { return pixels_; }

 private:
  int channels_;
  std::vector<double> pixels_;
};

// Pictures handed out at most perGroup at a time; checks, at every open, that
// the groups before are released and this one not yet prepared.
class GroupedSource final : public vh::render::PictureSource {
 public:
  GroupedSource(std::vector<vh::render::Picture> pictures, int perGroup, int failingGroup = -1)
      : pictures_(std::move(pictures)), perGroup_(perGroup), failingGroup_(failingGroup) {}

  int count() const override { return static_cast<int>(pictures_.size()); }
  int open(int first, vh::render::Picture* room, int roomSize) override {
    EXPECT_EQ(first, next_);
    // The number of groups opened so far is the index of this one, so the default of -1 never
    // matches. The throw comes before the group is recorded.
    if (static_cast<int>(groups_.size()) == failingGroup_) {
      throw std::runtime_error("no group");
    }
    for (const vh::render::Picture& p : pictures_) {
      EXPECT_EQ(p.colour.shader->initRenderCalls, p.colour.shader->freeRenderCalls);
    }
    // The last group may be smaller: five pictures at three per group open as 3 and then 2.
    const int n = std::min({perGroup_, roomSize, count() - first});
    for (int i = 0; i < n; ++i) {
      room[i] = pictures_[static_cast<std::size_t>(first + i)];
    }
    groups_.emplace_back(first, n);
    return n;
  }
  void close(int first, int n) override {
    EXPECT_EQ(std::pair(first, n), groups_.back());
    // Only closing moves the expected start on, so opening a group before the previous one is
    // closed fails the check in open.
    next_ = first + n;
  }
  const std::vector<std::pair<int, int>>& groups() const { return groups_; }

 private:
  std::vector<vh::render::Picture> pictures_;
  int perGroup_;
  int failingGroup_;
  int next_ = 0;
  std::vector<std::pair<int, int>> groups_;
};

struct PassCase {
  int threads;
  int perGroup;
  int tileSize;
};

class PicturePass : public ::testing::TestWithParam<PassCase> {
 protected:
  PicturePass() {
    // Four nodes that differ; the last picture samples the first node again,
    // and one picture takes its alpha from another node.
    nodes_.push_back(scene_.node);
    for (int k = 1; k < 4; ++k) {
      nodes_.push_back(scene_.createNode());
      scene_.set(nodes_.back(), {Float(kScale, 0.5 + 0.4 * k), Float(kRotation, 0.3 * k),
                                 Float(kNoiseStrength, 0.2 * k)});
    }
    for (VhNode* node : nodes_) {
      pictures_.push_back({{node, 0}, {}, false, nullptr});
    }
    pictures_[2].alpha = {nodes_[3], 7};
    pictures_[2].hasAlpha = true;
    // With one group this picture shares node 0's single preparation with picture 0; in smaller
    // groups the node has to be prepared again.
    pictures_.push_back({{nodes_[0], 0}, {}, false, nullptr});
    for (const vh::render::Picture& p : pictures_) {
      sinks_.emplace_back(p.hasAlpha ? 4 : 3);
    }
    // Sink addresses are taken only once all sinks exist, because growing the vector may move
    // them.
    for (std::size_t k = 0; k < pictures_.size(); ++k) {
      pictures_[k].sink = &sinks_[k];
    }
  }

  vh::render::PassSetup setup(int threads, int tileSize) const {
    return {scene_.document, kWidth, kHeight, threads, tileSize};
  }

  // The picture rendered alone, on one thread.
  std::vector<double> alone(const vh::render::Picture& p) {
    vh::render::RenderJob job;
    job.document = scene_.document;
    job.colour = p.colour;
    job.alpha = p.alpha;
    job.hasAlpha = p.hasAlpha;
    job.width = kWidth;
    job.height = kHeight;
    job.threads = 1;
    return vh::render::Render(*scene_.host.tables().shader, job).pixels;
  }

  VaporaHost scene_;
  std::vector<VhNode*> nodes_;
  std::vector<vh::render::Picture> pictures_;
  std::vector<ImageSink> sinks_;
};

TEST_P(PicturePass, EveryPictureIsItsRenderAloneAndEveryGroupIsPreparedOnce) {
  const PassCase c = GetParam();
  GroupedSource source(pictures_, c.perGroup);
  std::vector<std::string> events;
  std::pair<int, int> lastProgress{-1, -1};
  vh::render::RenderObserver observer;
  observer.samplingBegins = [&] { events.push_back("begins"); };
  observer.whileSampling = [&] { events.push_back("alongside"); };
  observer.samplingEnds = [&] { events.push_back("ends"); };
  observer.progress = [&](int done, int total) { lastProgress = {done, total}; };
  vh::render::RenderStats stats;
  vh::render::RenderPictures(*scene_.host.tables().shader, setup(c.threads, c.tileSize), source,
                             &stats, &observer);

  EXPECT_EQ(events, (std::vector<std::string>{"begins", "alongside", "ends"}));
  const int tiles = ((kWidth + c.tileSize - 1) / c.tileSize) *
                    ((kHeight + c.tileSize - 1) / c.tileSize) * static_cast<int>(pictures_.size());
  // Progress counts tiles over the whole pass, not per group: tile size 8 gives 3 * 3 tiles a
  // picture, 45 in all.
  EXPECT_EQ(lastProgress, std::pair(tiles, tiles));
  EXPECT_EQ(stats.threads, std::min(c.threads, tiles));
  ASSERT_EQ(source.groups().size(), (pictures_.size() + static_cast<std::size_t>(c.perGroup) - 1) /
                                        static_cast<std::size_t>(c.perGroup));

  for (VhNode* node : nodes_) {
    // Prepared once in each group that samples it, and released as often.
    std::int64_t groupsSampling = 0;
    // At two per group, node 0 is sampled in the first and third groups, so 2 is expected; node 3
    // is both alpha and colour within the second, so 1.
    for (const auto& [first, n] : source.groups()) {
      bool samples = false;
      for (int k = first; k < first + n; ++k) {
        const vh::render::Picture& p = pictures_[static_cast<std::size_t>(k)];
        samples = samples || p.colour.shader == node || (p.hasAlpha && p.alpha.shader == node);
      }
      groupsSampling += samples ? 1 : 0;
    }
    EXPECT_EQ(node->initRenderCalls, groupsSampling);
    EXPECT_EQ(node->freeRenderCalls, groupsSampling);
  }
  // The lone renders use the same nodes, so they run only after the counters have been checked.
  for (std::size_t k = 0; k < pictures_.size(); ++k) {
    const std::vector<double> want = alone(pictures_[k]);
    ASSERT_EQ(sinks_[k].pixels().size(), want.size());
    // Comparing bytes also tells 0.0 from -0.0 and accepts identical NaNs, which == would not.
    EXPECT_EQ(std::memcmp(sinks_[k].pixels().data(), want.data(), want.size() * sizeof(double)), 0)
        << "picture " << k;
  }
  // Guards against a vacuous pass: if the nodes rendered alike, swapped pictures would go
  // unnoticed.
  EXPECT_NE(sinks_[0].pixels(), sinks_[1].pixels());
}

// Neither 8 nor 16 divides the height of 20, so those cases have cut-off tiles; 32 covers a
// picture with one tile.
INSTANTIATE_TEST_SUITE_P(GroupsAndThreads, PicturePass,
                         ::testing::Values(PassCase{1, 5, 8}, PassCase{3, 2, 8}, PassCase{8, 1, 16},
                                           PassCase{4, 3, 32}, PassCase{64, 5, 4}));

// Runs without a parameter, so GetParam must not be called here or in the fixture's constructor.
TEST_F(PicturePass, AGroupThatCannotOpenEndsThePassWithEveryShaderReleased) {
  // Group index 1 fails, after pictures 0 and 1 have been handed out.
  GroupedSource source(pictures_, 2, 1);
  EXPECT_THROW(vh::render::RenderPictures(*scene_.host.tables().shader, setup(4, 8), source),
               std::runtime_error);
  for (VhNode* node : nodes_) {
    EXPECT_EQ(node->initRenderCalls, node->freeRenderCalls);
  }
  // Without this, a pass that prepared nothing would satisfy the balance above with 0 == 0.
  EXPECT_GT(nodes_[0]->initRenderCalls, 0);
}

}  // namespace
