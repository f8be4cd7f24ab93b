// What one enabling question costs the editor when the material's alpha
// channel holds a long chain of layer shaders: each links the next, the last
// one the node itself, so the plug-in's search reads every one of them before
// it finds the node. The host asks through the node's GetDEnabling, as the
// editor does for each parameter it shows; the goals ask that the cost grow
// with the chain's length, not with its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_host.h"
#include "core/host.h"
#include "goal_reporter.h"

namespace {

constexpr std::int32_t kAlphaGain = 6004;

// A material whose alpha channel holds the chain, with the node at its end;
// freed with everything in it when the object goes.
class LayerChain {
 public:
  explicit LayerChain(std::int64_t length) : host_(bench::TheHost()) {
    material_ = host_.createMaterial(bench::TheDocument());
    std::vector<VhNode*> shaders;
    shaders.reserve(static_cast<std::size_t>(length));
    for (std::int64_t i = 0; i < length; ++i) {
      VhNode* shader = host_.createShader(vh::kTypeLayerShader);
      host_.insertShader(material_, shader);
      shaders.push_back(shader);
    }
    for (std::size_t i = 0; i + 1 < shaders.size(); ++i) {
      host_.addLayer(shaders[i], vh::kLayerShader)
          ->params.setLinkSerial(vh::kLayerLink, shaders[i + 1]->serial);
    }
    node_ = host_.createShader(bench::kVaporaType);
    host_.addShaderLayer(shaders.back(), node_);
    host_.setChannelShader(material_, vh::kAlphaChannel, shaders.front());
  }
  ~LayerChain() { host_.freeNode(material_); }
  LayerChain(const LayerChain&) = delete;
  LayerChain& operator=(const LayerChain&) = delete;

  VhNode* node() const { return node_; }

 private:
  vh::Host& host_;
  VhNode* material_ = nullptr;
  VhNode* node_ = nullptr;
};

void EnablingInAlphaChain(benchmark::State& state) {
  vh::Host& host = bench::TheHost();
  const LayerChain chain(state.range(0));
  const std::int64_t readsBefore = host.counters().layerReads;
  for (auto _ : state) {
    if (!host.parameterEnabled(chain.node(), kAlphaGain)) {
      state.SkipWithError("the node at the chain's end is not found in the alpha channel");
      return;
    }
  }
  // Layer shaders read per question: the length of the chain when each is read once.
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(host.counters().layerReads - readsBefore),
                         benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(EnablingInAlphaChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A search that compares each layer shader with every one entered before
// costs 100x for 10x the chain. The small chain fits the caches, so the step
// from it is allowed more.
int main(int argc, char** argv) {
  return bench::RunWithGoals(
      argc, argv,
      {
          {"10x the chain: the enabling question at most 20x as long", "EnablingInAlphaChain/10000",
           "EnablingInAlphaChain/1000", 20.0},
          {"10x the chain again: at most 15x as long", "EnablingInAlphaChain/100000",
           "EnablingInAlphaChain/10000", 15.0},
      });
}
