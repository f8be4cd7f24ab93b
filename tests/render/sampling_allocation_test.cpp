// Sampling must not touch the heap: every global operator new and delete of
// this program (and, outside the sanitizer builds, which own malloc, every
// malloc and free) is counted while the tiles of a multi-threaded render are
// sampled.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "render/render_job.h"
#include "render_fixture.h"
#include "support/sanitizers.h"

#define VAPORA_TEST_COUNT_MALLOC (!VAPORA_TEST_ASAN && !VAPORA_TEST_TSAN)

namespace {

std::atomic<bool> g_watching{false};
std::atomic<long> g_newCalls{0};
std::atomic<long> g_deleteCalls{0};
std::atomic<long> g_mallocCalls{0};
std::atomic<long> g_freeCalls{0};

void Note(std::atomic<long>& counter) {
  if (g_watching.load(std::memory_order_relaxed)) {
    counter.fetch_add(1, std::memory_order_relaxed);
  }
}

void* CountedNew(std::size_t size) {
  Note(g_newCalls);
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
  Note(g_newCalls);
  const auto a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, ((size != 0 ? size : 1) + a - 1) / a * a);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void CountedDelete(void* p) {
  Note(g_deleteCalls);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return CountedNew(size);
}
void* operator new[](std::size_t size) {
  return CountedNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return CountedAlignedNew(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return CountedAlignedNew(size, align);
}
void operator delete(void* p) noexcept {
  CountedDelete(p);
}
void operator delete[](void* p) noexcept {
  CountedDelete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountedDelete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountedDelete(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  CountedDelete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  CountedDelete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  CountedDelete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  CountedDelete(p);
}

#if VAPORA_TEST_COUNT_MALLOC
// glibc's own entry points; the plug-in and the host reach these through
// the definitions below, which take precedence in the process.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
  Note(g_mallocCalls);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  Note(g_mallocCalls);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  Note(g_mallocCalls);
  return __libc_realloc(p, size);
}
void free(void* p) noexcept {
  Note(g_freeCalls);
  __libc_free(p);
}
}
#endif

namespace {

using namespace render_test;

TEST(SamplingAllocation, AMultiThreadedRenderSamplesWithoutHeapAllocation) {
  VaporaHost scene;
  // The alpha channel holds a layer shader whose two layers both link an
  // inner one with a gained copy of the node, so the alpha path, a nested
  // sample and a shared one (sampled by the plan its preparation made) are
  // sampled too.
  VhNode* layers = scene.host.createShader(vh::kTypeLayerShader);
  VhNode* inner = scene.host.createShader(vh::kTypeLayerShader);
  VhNode* copy = scene.createNode();
  scene.set(copy, {Float(kAlphaGain, 2.0)});
  scene.host.addShaderLayer(inner, copy);
  scene.host.addShaderLayer(layers, inner, 0.5);
  scene.host.addLayer(layers, vh::kLayerShader)
      ->params.setLinkSerial(vh::kLayerLink, inner->serial);
  scene.host.setChannelShader(scene.material, vh::kAlphaChannel, layers);

  vh::render::RenderJob job;
  job.document = scene.document;
  job.colour = {scene.node, 0};
  job.alpha = {layers, vh::kAlphaChannel};
  job.hasAlpha = true;
  job.width = 128;
  job.height = 128;
  job.threads = 8;
  job.tileSize = 16;

  std::int64_t blocksAtStart = 0;
  std::int64_t blocksAtEnd = 0;
  vh::render::RenderObserver observer;
  observer.samplingBegins = [&] {
    blocksAtStart = scene.host.counters().liveMemoryBlocks;
    g_watching.store(true);
  };
  observer.samplingEnds = [&] {
    g_watching.store(false);
    blocksAtEnd = scene.host.counters().liveMemoryBlocks;
  };
  vh::render::RenderStats stats;
  const vh::render::Image image =
      vh::render::Render(*scene.host.tables().shader, job, &stats, &observer);

  EXPECT_GT(stats.threads, 1);
  EXPECT_EQ(g_newCalls.load(), 0);
  EXPECT_EQ(g_deleteCalls.load(), 0);
  EXPECT_EQ(g_mallocCalls.load(), 0);
  EXPECT_EQ(g_freeCalls.load(), 0);
  EXPECT_EQ(blocksAtEnd, blocksAtStart);

  // The counters see this program's allocations at all, and the render ran.
  g_watching.store(true);
  delete new int(1);
  g_watching.store(false);
  EXPECT_EQ(g_newCalls.load(), 1);
  double alpha = 0.0;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    alpha += image.pixels[i];
  }
  EXPECT_GT(alpha, 1.0);
}

}  // namespace
