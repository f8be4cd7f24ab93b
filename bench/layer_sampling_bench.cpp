// What a sample of a shared layer graph costs when many threads sample it at
// once, as the renderer's workers do: the layer shader at the root links one
// layer shader twice, so its sampling plan holds three steps, and every
// sample takes one of the plan's lanes and gives it back. The leaf is a noise
// shader, or a layer shader without layers, which leaves the plan's own cost.
// Run it unpinned: on one core the threads take turns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_host.h"
#include "core/host.h"
#include "core/shading.h"

namespace {

constexpr int kMostThreads = 8;

// The graph in a material of its own, prepared for kMostThreads threads for
// as long as the program runs.
class SharedGraph {
 public:
  explicit SharedGraph(std::int32_t leafType) : host_(bench::TheHost()) {
    material_ = host_.createMaterial(bench::TheDocument());
    VhNode* leaf = host_.createShader(leafType);
    VhNode* shared = host_.createShader(vh::kTypeLayerShader);
    root_ = host_.createShader(vh::kTypeLayerShader);
    for (VhNode* shader : {leaf, shared, root_}) {
      host_.insertShader(material_, shader);
    }
    const auto link = [&](VhNode* from, VhNode* to, double opacity) {
      VhLayer* layer = host_.addLayer(from, vh::kLayerShader);
      layer->params.setLinkSerial(vh::kLayerLink, to->serial);
      layer->params.setFloat(vh::kLayerOpacity, opacity);
    };
    link(shared, leaf, 0.75);
    link(root_, shared, 0.5);
    link(root_, shared, 0.25);
    host_.setChannelShader(material_, 0, root_);
    VhInitRenderStruct irs = vh::DefaultInitRenderStruct(bench::TheDocument());
    irs.threadCount = kMostThreads;
    host_.initRender(root_, &irs);
  }
  ~SharedGraph() {
    host_.freeRender(root_);
    host_.freeNode(material_);
  }
  SharedGraph(const SharedGraph&) = delete;
  SharedGraph& operator=(const SharedGraph&) = delete;

  const VhNode* root() const { return root_; }

 private:
  vh::Host& host_;
  VhNode* material_ = nullptr;
  VhNode* root_ = nullptr;
};

const SharedGraph& Graph(std::int32_t leafType) {
  static const SharedGraph noise(vh::kTypeNoiseShader);
  static const SharedGraph empty(vh::kTypeLayerShader);
  return leafType == vh::kTypeNoiseShader ? noise : empty;
}

void SampleShared(benchmark::State& state, std::int32_t leafType) {
  const VhNode* root = Graph(leafType).root();
  const VhShaderOps& shaders = *bench::TheHost().tables().shader;
  const std::vector<VhVector>& points = bench::RenderPoints();
  // Each thread starts elsewhere, as tiles do.
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 512 % bench::kPointCount;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::SampleAt(shaders, root, points[i], 0));
    i = (i + 1) % bench::kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void SharedNoise(benchmark::State& state) {
  SampleShared(state, vh::kTypeNoiseShader);
}

void SharedEmpty(benchmark::State& state) {
  SampleShared(state, vh::kTypeLayerShader);
}

}  // namespace

BENCHMARK(SharedNoise)->Threads(1)->Threads(kMostThreads)->UseRealTime();
BENCHMARK(SharedEmpty)->Threads(1)->Threads(kMostThreads)->UseRealTime();

BENCHMARK_MAIN();
