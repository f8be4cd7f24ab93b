// The host's preview renderer: samples material channels at every pixel
// centre of the UV square from many threads, the way the host's renderer
// drives a shader (prepare once, sample everywhere, release once).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host_abi.h"

namespace vh::render {

// One channel of the material to sample: the shader in it and its number,
// which goes into bits 6 to 9 of the per-sample record's texture flags.
struct ChannelSource {
  VhNode* shader = nullptr;
  std::int32_t channel = 0;
};

struct RenderJob {
  VhNode* document = nullptr;  // goes into the render-preparation record
  ChannelSource colour;        // gives the image's red, green and blue
  // When set, this channel's sample becomes the image's alpha: the mean of
  // its three components.
  ChannelSource alpha;
  bool hasAlpha = false;
  int width = 0;
  int height = 0;
  int threads = 0;  // 0: every core the process may use (platform::UsableCores)
  int tileSize = 32;
};

// Pixel (i, j) is sampled at u = (i + 0.5) / width, v = (j + 0.5) / height,
// w = 0: image row 0, the top row as the host shows a texture, is v near 0.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;            // 3, or 4 with alpha
  std::vector<double> pixels;  // row-major, row 0 first, `channels` per pixel
};

struct RenderStats {
  int threads = 0;
  double seconds = 0.0;  // the sampling phase only
  double samplesPerSecond = 0.0;
  // The render's serial stretches: from the call until the first sample may
  // be taken (the shaders' preparation, the workers' start), and from the
  // last sample until the call returns (the workers' end, the release).
  double beforeSeconds = 0.0;
  double afterSeconds = 0.0;
};

// Where the samples go. The renderer hands over each row of a tile once, as
// doubles with the image's channels interleaved, from many threads at once;
// rows never overlap. An implementation stores them in its own sample type
// without locking or allocating: that conversion then runs on the workers.
class PixelSink {
 public:
  // `count` pixels from (x, y) on to the right.
  virtual void storeRow(int x, int y, int count, const double* samples) = 0;

 protected:
  ~PixelSink() = default;
};

// Hooks that let a caller watch the render: progress in tiles done, and the
// moments the sampling phase starts and ends (every worker thread exists and
// every buffer is allocated before the start; nothing is freed before the
// end), so tests can count what happens while samples are taken.
struct RenderObserver {
  std::function<void(int done, int total)> progress;
  std::function<void()> samplingBegins;
  std::function<void()> samplingEnds;
  // Runs on the calling thread while the workers sample (the first group of
  // a pass), for work that writes none of the samples; the sampling phase
  // ends after it returns.
  std::function<void()> whileSampling;
};

// What every picture of a pass shares.
struct PassSetup {
  VhNode* document = nullptr;  // goes into the render-preparation record
  int width = 0;
  int height = 0;
  int threads = 0;  // 0: every core the process may use
  int tileSize = 32;
};

// One picture of a pass: the channels sampled, as in RenderJob, and where
// its samples go.
struct Picture {
  ChannelSource colour;
  ChannelSource alpha;
  bool hasAlpha = false;
  PixelSink* sink = nullptr;
};

// Gives a pass its pictures a group at a time, on the calling thread and
// while no worker samples, so that the scene may change between groups and a
// pass of thousands of pictures needs only a group of them at once.
class PictureSource {
 public:
  virtual int count() const = 0;
  // Describes pictures first, first + 1, ... into room (never empty) and
  // returns how many, at least one and at most room's size. The renderer
  // prepares their shaders.
  virtual int open(int first, Picture* room, int roomSize) = 0;
  // Pictures first .. first + n - 1 are sampled and their shaders released.
  virtual void close(int first, int n) = 0;

 protected:
  ~PictureSource() = default;
};

// Samples every picture of the source in one pass of one set of workers: one
// list of tiles over each group's pictures, the workers started once and
// joined once. Progress counts the tiles of every picture; the groups'
// preparations after the first fall inside the sampling phase.
void RenderPictures(const VhShaderOps& shaders, const PassSetup& setup, PictureSource& source,
                    RenderStats* stats = nullptr, const RenderObserver* observer = nullptr);

// Runs initRender on every shader of the job, samples every pixel into the
// sink (3 channels, or 4 with alpha), then runs freeRender. The shader
// operations come from the host's tables.
void Render(const VhShaderOps& shaders, const RenderJob& job, PixelSink& sink,
            RenderStats* stats = nullptr, const RenderObserver* observer = nullptr);

// The same into an image of doubles.
Image Render(const VhShaderOps& shaders, const RenderJob& job, RenderStats* stats = nullptr,
             const RenderObserver* observer = nullptr);

// The per-sample record the renderer hands a shader for one point.
VhChannelData MakeChannelData(double u, double v, double w, std::int32_t channel);

}  // namespace vh::render
