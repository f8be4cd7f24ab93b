#include "render/render_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/latch.h"
#include "platform/thread_start.h"
#include "platform/usable_cores.h"
#include "render/worker_holdings.h"

namespace vh::render {

VhChannelData MakeChannelData(double u, double v, double w, std::int32_t channel) {
  VhChannelData cd{};
  cd.p = VhVector{u, v, w};
  cd.n = VhVector{0.0, 0.0, 1.0};
  cd.texflag = (channel << VH_TEXFLAG_CHANNEL_SHIFT) & VH_TEXFLAG_CHANNEL_MASK;
  cd.scale = 1.0;
  return cd;
}

namespace {

struct TileGrid {
  int columns = 0;
  int rows = 0;
  int size = 0;
  int count() const { return columns * rows; }
};

// Samples one tile. The record is the worker's own and is reset for every
// sample, because a shader may write into it. Each row of the tile is
// sampled into the worker's own buffer and then handed to the sink in one
// go: storing every sample straight into a large image slows all threads
// down once several of them do it.
void RenderTile(const VhShaderOps& shaders, const RenderJob& job, const TileGrid& grid, int tile,
                std::size_t channels, PixelSink& sink, double* rowBuffer) {
  // Tiles go down the columns: the tiles that run at the same time then lie
  // above one another and share no cache line of the image, where tiles side
  // by side share one at each end of every row.
  const int x0 = (tile / grid.rows) * grid.size;
  const int y0 = (tile % grid.rows) * grid.size;
  const int x1 = std::min(x0 + grid.size, job.width);
  const int y1 = std::min(y0 + grid.size, job.height);
  const double w = static_cast<double>(job.width);
  const double h = static_cast<double>(job.height);
  for (int j = y0; j < y1; ++j) {
    const double v = (static_cast<double>(j) + 0.5) / h;
    for (int i = x0; i < x1; ++i) {
      const double u = (static_cast<double>(i) + 0.5) / w;
      double* px = rowBuffer + static_cast<std::size_t>(i - x0) * channels;
      VhChannelData cd = MakeChannelData(u, v, 0.0, job.colour.channel);
      VhVector c{0.0, 0.0, 0.0};
      shaders.sample(job.colour.shader, &cd, &c);
      px[0] = c.x;
      px[1] = c.y;
      px[2] = c.z;
      if (job.hasAlpha) {
        VhChannelData ca = MakeChannelData(u, v, 0.0, job.alpha.channel);
        VhVector a{0.0, 0.0, 0.0};
        shaders.sample(job.alpha.shader, &ca, &a);
        px[3] = ((a.x + a.y) + a.z) / 3.0;
      }
    }
    sink.storeRow(x0, j, x1 - x0, rowBuffer);
  }
}

class DoublesSink final : public PixelSink {
 public:
  explicit DoublesSink(Image& image) : image_(image) {}
  void storeRow(int x, int y, int count, const double* samples) override {
    const auto channels = static_cast<std::size_t>(image_.channels);
    const std::size_t first =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) +
         static_cast<std::size_t>(x)) *
        channels;
    std::copy(samples, samples + static_cast<std::size_t>(count) * channels,
              image_.pixels.begin() + static_cast<std::ptrdiff_t>(first));
  }

 private:
  Image& image_;
};

void Prepare(const VhShaderOps& shaders, const RenderJob& job, int threads) {
  VhInitRenderStruct irs{};
  irs.size = sizeof(irs);
  irs.version = VH_ABI_VERSION;
  irs.document = job.document;
  irs.threadCount = threads;
  shaders.initRender(job.colour.shader, &irs);
  if (job.hasAlpha && job.alpha.shader != job.colour.shader) {
    shaders.initRender(job.alpha.shader, &irs);
  }
}

void Release(const VhShaderOps& shaders, const RenderJob& job) {
  shaders.freeRender(job.colour.shader);
  if (job.hasAlpha && job.alpha.shader != job.colour.shader) {
    shaders.freeRender(job.alpha.shader);
  }
}

}  // namespace

void Render(const VhShaderOps& shaders, const RenderJob& job, PixelSink& sink, RenderStats* stats,
            const RenderObserver* observer) {
  const auto called = std::chrono::steady_clock::now();
  const std::size_t channels = job.hasAlpha ? 4 : 3;
  int threads = job.threads > 0 ? job.threads : platform::UsableCores();
  TileGrid grid;
  grid.size = std::max(job.tileSize, 1);
  grid.columns = (job.width + grid.size - 1) / grid.size;
  grid.rows = (job.height + grid.size - 1) / grid.size;
  threads = std::min(threads, std::max(grid.count(), 1));

  Prepare(shaders, job, threads);

  std::atomic<int> nextTile{0};
  std::atomic<int> tilesDone{0};
  const auto sampleTiles = [&](double* rowBuffer) {
    // What the worker's samples hold goes back before the shaders are released.
    const WorkerHoldings holdings;
    for (int tile = nextTile.fetch_add(1); tile < grid.count(); tile = nextTile.fetch_add(1)) {
      RenderTile(shaders, job, grid, tile, channels, sink, rowBuffer);
      tilesDone.fetch_add(1, std::memory_order_relaxed);
    }
  };
  const auto rowBufferSize = static_cast<std::size_t>(grid.size) * channels;
  platform::Latch ready(threads);
  platform::Latch start(1);
  platform::Latch finished(threads);
  // A worker's exit frees its thread state; holding the workers until the
  // sampling phase is declared over keeps that out of the phase.
  platform::Latch released(1);
  // Each worker notes when it ran out of tiles, so the figures do not include
  // the progress display's polling.
  std::vector<std::chrono::steady_clock::time_point> workerEnds(static_cast<std::size_t>(threads));
  // A thread the system will not start leaves its tiles to the others.
  std::vector<std::thread> workers;
  const int started = platform::StartThreads(workers, threads, [&](int t) {
    std::vector<double> rowBuffer(rowBufferSize);
    ready.count_down();
    start.wait();
    sampleTiles(rowBuffer.data());
    workerEnds[static_cast<std::size_t>(t)] = std::chrono::steady_clock::now();
    finished.count_down();
    released.wait();
  });
  ready.count_down(threads - started);
  finished.count_down(threads - started);
  // Without a single worker the calling thread samples every tile itself.
  std::vector<double> ownRowBuffer(started == 0 ? rowBufferSize : 0);

  ready.wait();
  if (observer && observer->samplingBegins) {
    observer->samplingBegins();
  }
  const auto begin = std::chrono::steady_clock::now();
  start.count_down();
  if (started == 0) {
    sampleTiles(ownRowBuffer.data());
    workerEnds.front() = std::chrono::steady_clock::now();
  }
  if (observer && observer->progress) {
    while (!finished.try_wait()) {
      observer->progress(tilesDone.load(std::memory_order_relaxed), grid.count());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    observer->progress(grid.count(), grid.count());
  }
  finished.wait();
  const auto end = *std::max_element(workerEnds.begin(), workerEnds.end());
  if (observer && observer->samplingEnds) {
    observer->samplingEnds();
  }
  released.count_down();
  for (auto& worker : workers) {
    worker.join();
  }

  Release(shaders, job);

  if (stats) {
    stats->threads = std::max(started, 1);
    stats->seconds = std::chrono::duration<double>(end - begin).count();
    const double samples = static_cast<double>(job.width) * static_cast<double>(job.height) *
                           (job.hasAlpha ? 2.0 : 1.0);
    stats->samplesPerSecond = stats->seconds > 0.0 ? samples / stats->seconds : 0.0;
    stats->beforeSeconds = std::chrono::duration<double>(begin - called).count();
    stats->afterSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
  }
}

Image Render(const VhShaderOps& shaders, const RenderJob& job, RenderStats* stats,
             const RenderObserver* observer) {
  Image image;
  image.width = job.width;
  image.height = job.height;
  image.channels = job.hasAlpha ? 4 : 3;
  image.pixels.assign(static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height) *
                          static_cast<std::size_t>(image.channels),
                      0.0);
  DoublesSink sink(image);
  Render(shaders, job, sink, stats, observer);
  return image;
}

}  // namespace vh::render
