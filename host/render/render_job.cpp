#include "render/render_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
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

// Pictures prepared at once in a pass: enough that every worker has work
// through a sheet's group, few enough that their shaders' render data stay
// small.
constexpr int kPicturesAtOnce = 256;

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
void RenderTile(const VhShaderOps& shaders, const PassSetup& setup, const Picture& picture,
                const TileGrid& grid, int tile, double* rowBuffer) {
  // Tiles go down the columns: the tiles that run at the same time then lie
  // above one another and share no cache line of the image, where tiles side
  // by side share one at each end of every row.
  const std::size_t channels = picture.hasAlpha ? 4 : 3;
  const int x0 = (tile / grid.rows) * grid.size;
  const int y0 = (tile % grid.rows) * grid.size;
  const int x1 = std::min(x0 + grid.size, setup.width);
  const int y1 = std::min(y0 + grid.size, setup.height);
  const double w = static_cast<double>(setup.width);
  const double h = static_cast<double>(setup.height);
  for (int j = y0; j < y1; ++j) {
    const double v = (static_cast<double>(j) + 0.5) / h;
    for (int i = x0; i < x1; ++i) {
      const double u = (static_cast<double>(i) + 0.5) / w;
      double* px = rowBuffer + static_cast<std::size_t>(i - x0) * channels;
      VhChannelData cd = MakeChannelData(u, v, 0.0, picture.colour.channel);
      VhVector c{0.0, 0.0, 0.0};
      shaders.sample(picture.colour.shader, &cd, &c);
      px[0] = c.x;
      px[1] = c.y;
      px[2] = c.z;
      if (picture.hasAlpha) {
        VhChannelData ca = MakeChannelData(u, v, 0.0, picture.alpha.channel);
        VhVector a{0.0, 0.0, 0.0};
        shaders.sample(picture.alpha.shader, &ca, &a);
        px[3] = ((a.x + a.y) + a.z) / 3.0;
      }
    }
    picture.sink->storeRow(x0, j, x1 - x0, rowBuffer);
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

// The shaders of a group of pictures, each prepared once however many
// pictures sample it, and released in the order they were prepared.
class PreparedShaders {
 public:
  PreparedShaders(const VhShaderOps& shaders, const VhInitRenderStruct& record,
                  std::size_t capacity)
      : shaders_(shaders), record_(record) {
    prepared_.reserve(capacity);
  }
  PreparedShaders(const PreparedShaders&) = delete;
  PreparedShaders& operator=(const PreparedShaders&) = delete;
  ~PreparedShaders() { release(); }

  void prepare(const Picture* pictures, int n) {
    for (int k = 0; k < n; ++k) {
      add(pictures[k].colour.shader);
      if (pictures[k].hasAlpha) {
        add(pictures[k].alpha.shader);
      }
    }
  }
  void release() {
    for (VhNode* shader : prepared_) {
      shaders_.freeRender(shader);
    }
    prepared_.clear();
  }

 private:
  void add(VhNode* shader) {
    if (std::find(prepared_.begin(), prepared_.end(), shader) != prepared_.end()) {
      return;
    }
    VhInitRenderStruct irs = record_;
    prepared_.push_back(shader);
    shaders_.initRender(shader, &irs);
  }

  const VhShaderOps& shaders_;
  const VhInitRenderStruct record_;
  std::vector<VhNode*> prepared_;
};

// The pictures being sampled: what the workers read, set by the calling
// thread while they rest.
struct Wave {
  const Picture* pictures = nullptr;
  int tiles = 0;
};

// The render's workers, started once for a pass. The calling thread hands
// them one wave of tiles at a time and waits for every worker to run out.
class Workers {
 public:
  using SampleWave = std::function<void(double* rowBuffer)>;

  Workers(int threads, std::size_t rowBufferSize, SampleWave sampleWave)
      : sampleWave_(std::move(sampleWave)),
        workerEnds_(static_cast<std::size_t>(std::max(threads, 1))),
        ready_(threads) {
    // A thread the system will not start leaves its tiles to the others.
    started_ = platform::StartThreads(threads_, threads, [this, rowBufferSize](int t) {
      std::vector<double> rowBuffer(rowBufferSize);
      ready_.count_down();
      work(t, rowBuffer.data());
    });
    ready_.count_down(threads - started_);
    // Without a single worker the calling thread samples every tile itself.
    ownRowBuffer_.resize(started_ == 0 ? rowBufferSize : 0);
    ready_.wait();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { stop(); }

  int started() const { return started_; }

  // Runs the wave, and alongside (when given) on the calling thread; then
  // progress, when given, about ten times a second until the wave is done.
  void run(const std::function<void()>& progress, const std::function<void()>& alongside) {
    if (started_ == 0) {
      sampleWave_(ownRowBuffer_.data());
      workerEnds_.front() = std::chrono::steady_clock::now();
      if (alongside) {
        alongside();
      }
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      resting_ = 0;
      ++wave_;
    }
    go_.notify_all();
    if (alongside) {
      alongside();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const auto allRest = [this] { return resting_ == started_; };
    if (!progress) {
      rested_.wait(lock, allRest);
      return;
    }
    while (!allRest()) {
      lock.unlock();
      progress();
      lock.lock();
      rested_.wait_for(lock, std::chrono::milliseconds(100), allRest);
    }
  }

  // When the last worker ran out of tiles in the last wave.
  std::chrono::steady_clock::time_point lastEnd() const {
    return *std::max_element(workerEnds_.begin(), workerEnds_.end());
  }

  // A worker's exit frees its thread state; the workers rest until this, so
  // that the caller can keep that out of the sampling phase.
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    go_.notify_all();
    for (auto& thread : threads_) {
      thread.join();
    }
    threads_.clear();
  }

 private:
  void work(int t, double* rowBuffer) {
    int seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        go_.wait(lock, [&] { return over_ || wave_ > seen; });
        if (wave_ == seen) {
          return;
        }
        seen = wave_;
      }
      sampleWave_(rowBuffer);
      workerEnds_[static_cast<std::size_t>(t)] = std::chrono::steady_clock::now();
      const std::lock_guard<std::mutex> lock(mutex_);
      if (++resting_ == started_) {
        rested_.notify_one();
      }
    }
  }

  SampleWave sampleWave_;
  std::vector<std::chrono::steady_clock::time_point> workerEnds_;
  std::vector<double> ownRowBuffer_;
  platform::Latch ready_;
  std::vector<std::thread> threads_;
  int started_ = 0;
  std::mutex mutex_;
  std::condition_variable go_;
  std::condition_variable rested_;
  int wave_ = 0;
  int resting_ = 0;
  bool over_ = false;
};

// The single picture of a RenderJob.
class OnePicture final : public PictureSource {
 public:
  explicit OnePicture(const Picture& picture) : picture_(picture) {}
  int count() const override { return 1; }
  int open(int, Picture* room, int) override {
    room[0] = picture_;
    return 1;
  }
  void close(int, int) override {}

 private:
  Picture picture_;
};

}  // namespace

void RenderPictures(const VhShaderOps& shaders, const PassSetup& setup, PictureSource& source,
                    RenderStats* stats, const RenderObserver* observer) {
  const auto called = std::chrono::steady_clock::now();
  TileGrid grid;
  grid.size = std::max(setup.tileSize, 1);
  grid.columns = (std::max(setup.width, 0) + grid.size - 1) / grid.size;
  grid.rows = (std::max(setup.height, 0) + grid.size - 1) / grid.size;
  const int perPicture = grid.count();
  const int total = std::max(source.count(), 0);
  const long long allTiles = static_cast<long long>(perPicture) * total;
  int threads = setup.threads > 0 ? setup.threads : platform::UsableCores();
  threads = static_cast<int>(std::min<long long>(threads, std::max(allTiles, 1LL)));
  // A wave's tiles are counted in an int.
  const int room =
      std::clamp(std::min(total, std::numeric_limits<int>::max() / 2 / std::max(perPicture, 1)), 1,
                 kPicturesAtOnce);

  VhInitRenderStruct irs{};
  irs.size = sizeof(irs);
  irs.version = VH_ABI_VERSION;
  irs.document = setup.document;
  irs.threadCount = threads;
  std::vector<Picture> group(static_cast<std::size_t>(room));
  PreparedShaders prepared(shaders, irs, group.size() * 2);
  int first = 0;
  int opened = 0;
  double samples = 0.0;
  const auto openGroup = [&] {
    opened = std::clamp(source.open(first, group.data(), room), 1, std::min(room, total - first));
    prepared.prepare(group.data(), opened);
    for (int k = 0; k < opened; ++k) {
      samples += static_cast<double>(setup.width) * static_cast<double>(setup.height) *
                 (group[static_cast<std::size_t>(k)].hasAlpha ? 2.0 : 1.0);
    }
  };
  const auto closeGroup = [&] {
    prepared.release();
    source.close(first, opened);
    first += opened;
    opened = 0;
  };
  if (total > 0) {
    openGroup();
  }

  Wave wave;
  std::atomic<int> nextTile{0};
  std::atomic<int> tilesDone{0};
  const auto sampleWave = [&](double* rowBuffer) {
    // What a worker's samples of a picture hold goes back when it moves on,
    // and before the picture's shaders are released.
    std::optional<WorkerHoldings> holdings;
    int holdingsFor = -1;
    for (int t = nextTile.fetch_add(1); t < wave.tiles; t = nextTile.fetch_add(1)) {
      const int k = t / perPicture;
      if (k != holdingsFor) {
        holdings.reset();
        holdings.emplace();
        holdingsFor = k;
      }
      RenderTile(shaders, setup, wave.pictures[k], grid, t % perPicture, rowBuffer);
      tilesDone.fetch_add(1, std::memory_order_relaxed);
    }
  };
  // Rows of up to four channels: a picture with alpha has four.
  Workers workers(threads, static_cast<std::size_t>(grid.size) * 4, sampleWave);
  const int allTileCount = static_cast<int>(std::min<long long>(allTiles, INT32_MAX));
  std::function<void()> progress;
  if (observer && observer->progress) {
    progress = [&] { observer->progress(tilesDone.load(std::memory_order_relaxed), allTileCount); };
  }

  if (observer && observer->samplingBegins) {
    observer->samplingBegins();
  }
  const auto begin = std::chrono::steady_clock::now();
  std::function<void()> alongside = observer ? observer->whileSampling : nullptr;
  while (opened > 0) {
    wave.pictures = group.data();
    wave.tiles = opened * perPicture;
    nextTile.store(0);
    workers.run(progress, alongside);
    alongside = nullptr;
    if (first + opened >= total) {
      break;
    }
    closeGroup();
    openGroup();
  }
  if (alongside) {
    alongside();
  }
  const auto end = total > 0 ? workers.lastEnd() : begin;
  if (progress) {
    observer->progress(allTileCount, allTileCount);
  }
  if (observer && observer->samplingEnds) {
    observer->samplingEnds();
  }
  workers.stop();
  if (opened > 0) {
    closeGroup();
  }

  if (stats) {
    stats->threads = std::max(workers.started(), 1);
    stats->seconds = std::chrono::duration<double>(end - begin).count();
    stats->samplesPerSecond = stats->seconds > 0.0 ? samples / stats->seconds : 0.0;
    stats->beforeSeconds = std::chrono::duration<double>(begin - called).count();
    stats->afterSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
  }
}

void Render(const VhShaderOps& shaders, const RenderJob& job, PixelSink& sink, RenderStats* stats,
            const RenderObserver* observer) {
  OnePicture picture(Picture{job.colour, job.alpha, job.hasAlpha, &sink});
  const PassSetup setup{job.document, job.width, job.height, job.threads, job.tileSize};
  RenderPictures(shaders, setup, picture, stats, observer);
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
