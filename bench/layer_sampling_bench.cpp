// What a sample of a shared layer graph costs when many threads sample it at
// once, as the renderer's workers do: the layer shader at the root links one
// layer shader twice, so its sampling plan holds three steps. Each thread is
// a render worker that holds its lane for the whole run (Shared*), or a
// plain thread whose every sample takes a lane and gives it back
// (Unheld*). The leaf is a noise shader, or a layer shader without layers,
// which leaves the plan's own cost. Run it unpinned: on one core the threads
// take turns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_host.h"
#include "core/host.h"
#include "core/shading.h"
#include "goal_reporter.h"
#include "render/worker_holdings.h"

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

void SampleShared(benchmark::State& state, std::int32_t leafType, bool held) {
  std::optional<vh::render::WorkerHoldings> worker;
  if (held) {
    worker.emplace();
  }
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
  SampleShared(state, vh::kTypeNoiseShader, true);
}

void SharedEmpty(benchmark::State& state) {
  SampleShared(state, vh::kTypeLayerShader, true);
}

void UnheldNoise(benchmark::State& state) {
  SampleShared(state, vh::kTypeNoiseShader, false);
}

void UnheldEmpty(benchmark::State& state) {
  SampleShared(state, vh::kTypeLayerShader, false);
}

void OnThreads(benchmark::internal::Benchmark* b) {
  for (const int threads : {1, 2, 4, 6, kMostThreads}) {
    b->Threads(threads);
  }
  b->UseRealTime();
}

}  // namespace

BENCHMARK(SharedNoise)->Apply(OnThreads);
BENCHMARK(SharedEmpty)->Apply(OnThreads);
BENCHMARK(UnheldNoise)->Apply(OnThreads);
BENCHMARK(UnheldEmpty)->Apply(OnThreads);

// Wall time per sample: with a noise leaf 8 threads at least 6 times one
// thread's samples per second; more threads never fewer.
int main(int argc, char** argv) {
  std::vector<bench::Goal> goals;
  for (const char* leaf : {"SharedNoise", "SharedEmpty"}) {
    const std::string name = leaf;
    if (name == "SharedNoise") {
      goals.push_back({name + ": 8 threads at least 6x the samples/s of 1", name + "/threads:8",
                       name, 1.0 / 6.0, true});
    }
    std::string fewer = name;
    for (const int threads : {2, 4, 6, 8}) {
      const std::string more = name + "/threads:" + std::to_string(threads);
      goals.push_back({name + ": " + std::to_string(threads) + " threads faster than fewer", more,
                       fewer, 1.0, true});
      fewer = more;
    }
  }
  return bench::RunWithGoals(argc, argv, std::move(goals));
}
