#include "command/bulk_sampling.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/scene_ops.h"
#include "core/shading.h"
#include "render/render_job.h"
#include "render/worker_holdings.h"

namespace vh::command {
namespace {

// Points a worker takes at a time: enough that handing them out costs
// nothing, few enough that the last chunks keep every worker busy.
constexpr std::size_t kChunkPoints = 2048;

std::size_t Chunks(std::size_t points) {
  return (points + kChunkPoints - 1) / kChunkPoints;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The text of the chunks on its way from the workers that make it to the
// thread that writes it in order: a ring of buffers, so that the text held
// at once is a few chunks however long the list. Chunk k goes into slot
// k % slots once chunk k - slots is written.
class TextRing {
 public:
  TextRing(std::size_t slots, std::size_t slotBytes)
      : slots_(slots),
        slotBytes_(slotBytes),
        text_(new char[slots * slotBytes]),
        ends_(slots, nullptr),
        holds_(slots, kNone) {}

  char* claim(std::size_t chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return chunk < written_ + slots_; });
    return text_.get() + (chunk % slots_) * slotBytes_;
  }

  void done(std::size_t chunk, char* end) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ends_[chunk % slots_] = end;
      holds_[chunk % slots_] = chunk;
    }
    changed_.notify_all();
  }

  // Waits for the chunk's text.
  std::string_view next(std::size_t chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t slot = chunk % slots_;
    changed_.wait(lock, [&] { return holds_[slot] == chunk; });
    const char* begin = text_.get() + slot * slotBytes_;
    return {begin, static_cast<std::size_t>(ends_[slot] - begin)};
  }

  void written(std::size_t chunk) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      written_ = chunk + 1;
    }
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::size_t slots_;
  const std::size_t slotBytes_;
  std::unique_ptr<char[]> text_;
  std::vector<char*> ends_;
  std::vector<std::size_t> holds_;  // the chunk in each slot
  std::size_t written_ = 0;         // chunks written out
};

}  // namespace

BulkPhases SampleAndWrite(Host& host, const BulkSampling& job,
                          const std::vector<vh::cli::UvPoint>& points, platform::WorkerPool& pool,
                          std::FILE* out) {
  const auto starting = std::chrono::steady_clock::now();
  const std::size_t count = points.size();
  const std::size_t chunks = Chunks(count);
  BulkPhases phases;
  phases.threads = pool.reserve(static_cast<int>(std::min<std::size_t>(
      std::max<std::size_t>(chunks, 1), static_cast<std::size_t>(pool.most()))));
  const auto threads = static_cast<std::size_t>(phases.threads);
  // Written by the threads that sample before anything reads it.
  const std::unique_ptr<VhVector[]> colours(new VhVector[count]);
  TextRing ring(2 * threads, kChunkPoints * MostSampleTextBytes(job.form));
  phases.starting = SecondsSince(starting);

  std::atomic<std::size_t> nextSampled{0};
  const auto sample = [&](int) {
    // What the samples hold goes back before the node is released.
    const render::WorkerHoldings holdings;
    for (std::size_t k = nextSampled.fetch_add(1); k < chunks; k = nextSampled.fetch_add(1)) {
      const std::size_t last = std::min(count, (k + 1) * kChunkPoints);
      for (std::size_t i = k * kChunkPoints; i < last; ++i) {
        const vh::cli::UvPoint& p = points[i];
        VhChannelData cd = render::MakeChannelData(p.u, p.v, p.w, job.channel);
        colours[i] = host.sample(job.node, cd);
      }
    }
  };
  const auto sampling = std::chrono::steady_clock::now();
  VhInitRenderStruct irs = DefaultInitRenderStruct(DocumentOf(job.node));
  irs.threadCount = phases.threads;
  host.initRender(job.node, &irs);
  pool.run(phases.threads, sample);
  host.freeRender(job.node);
  phases.sampling = SecondsSince(sampling);

  const auto textOf = [&](std::size_t k) {
    const std::size_t last = std::min(count, (k + 1) * kChunkPoints);
    ring.done(k, WriteSampleText(job.form, points.data(), colours.get(), k * kChunkPoints, last,
                                 ring.claim(k)));
  };
  std::atomic<std::size_t> nextText{0};
  const auto writeOrMake = [&](int part) {
    if (part != 0) {
      for (std::size_t k = nextText.fetch_add(1); k < chunks; k = nextText.fetch_add(1)) {
        textOf(k);
      }
      return;
    }
    for (std::size_t k = 0; k < chunks; ++k) {
      if (threads == 1) {
        textOf(k);  // no other thread makes it
      }
      const std::string_view text = ring.next(k);
      std::fwrite(text.data(), 1, text.size(), out);
      ring.written(k);
    }
  };
  const auto writing = std::chrono::steady_clock::now();
  pool.run(phases.threads, writeOrMake);
  phases.writing = SecondsSince(writing);
  return phases;
}

}  // namespace vh::command
