// The node's per-sample cost, each case on one core: Output with its noise
// child (the real path) against the child's own sample, the node's own work
// without a child in each of its modes, the grading alone, and what preparing
// the gradient once per render saves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_host.h"
#include "colour_grading.h"
#include "core/shading.h"
#include "goal_reporter.h"

namespace {

using bench::Settings;

// Parameter ids the cases change.
constexpr std::int32_t kBand3Enable = 1010;
constexpr std::int32_t kBand4Enable = 1015;
constexpr std::int32_t kGradeOffset = 6500;
constexpr std::int32_t kGradeContrast = 6501;
constexpr std::int32_t kGradeSaturation = 6502;
constexpr std::int32_t kGradePower = 6503;
constexpr std::int32_t kGradient = 6504;
constexpr std::int32_t kGradientMode = 6505;

constexpr std::int32_t kAlphaTexflag = vh::kAlphaChannel << VH_TEXFLAG_CHANNEL_SHIFT;

struct Grading {
  double offset;
  double contrast;
  double saturation;
  double power;
};
constexpr Grading kDefaultGrading{0.0, 0.0, 0.0, 1.0};
// Every stage does work, the three power functions included.
constexpr Grading kNonDefaultGrading{0.05, 0.3, 0.5, 2.2};

Settings GradingSettings(const Grading& g) {
  Settings s;
  s.push_back({kGradeOffset, VhValue::Float(g.offset)});
  s.push_back({kGradeContrast, VhValue::Float(g.contrast)});
  s.push_back({kGradeSaturation, VhValue::Float(g.saturation)});
  s.push_back({kGradePower, VhValue::Float(g.power)});
  return s;
}

void SampleLoop(benchmark::State& state, const VhNode* node, std::int32_t texflag) {
  const VhShaderOps& shaders = *bench::TheHost().tables().shader;
  const std::vector<VhVector>& points = bench::RenderPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::SampleAt(shaders, node, points[i], texflag));
    i = (i + 1) % bench::kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void Output(benchmark::State& state, const Settings& settings, bool noChild, std::int32_t texflag) {
  const bench::PreparedNode prepared(settings, noChild);
  SampleLoop(state, prepared.node(), texflag);
}

// The floor: the child at the same points, prepared by the node. With the
// default transform the node hands the child the UV point itself, up to the
// rounding of centring it and back.
void NoiseChild(benchmark::State& state) {
  const bench::PreparedNode prepared({});
  if (prepared.noiseChild() == nullptr) {
    state.SkipWithError("the node has no noise child");
    return;
  }
  SampleLoop(state, prepared.noiseChild(), 0);
}

std::vector<vapora::Rgb> GradedColours() {
  // Gradient colours times profiles, a few of them outside 0 to 1 as a
  // profile can be.
  std::vector<vapora::Rgb> colours;
  std::uint32_t state = 12345u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0 * 1.2 - 0.1;
  };
  for (std::size_t i = 0; i < bench::kPointCount; ++i) {
    const double r = next();
    const double g = next();
    const double b = next();
    colours.push_back(vapora::Rgb{r, g, b});
  }
  return colours;
}

void GradeColour(benchmark::State& state, const Grading& g) {
  const std::vector<vapora::Rgb> colours = GradedColours();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vapora::GradeColour(colours[i], g.offset, g.contrast, g.saturation, g.power));
    i = (i + 1) % bench::kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

// The default node's gradient, read through the host's gradient table as the
// plug-in reads it.
void GradientLookup(benchmark::State& state, bool preparePerSample) {
  vh::Host& host = bench::TheHost();
  const bench::PreparedNode prepared({});
  const VhGradient* gradient = host.container(prepared.node()).getGradient(kGradient);
  const VhGradientOps& ops = *host.tables().gradient;
  const VhInitRenderStruct irs = vh::DefaultInitRenderStruct(host.document(prepared.node()));
  VhGradientRenderData* once = nullptr;
  if (gradient == nullptr || ops.prepareRenderData(gradient, &irs, &once) != VH_OK) {
    state.SkipWithError("the node's gradient cannot be prepared");
    return;
  }
  const std::vector<VhVector>& points = bench::RenderPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    VhVector colour{0.0, 0.0, 0.0};
    if (preparePerSample) {
      VhGradientRenderData* data = nullptr;
      ops.prepareRenderData(gradient, &irs, &data);
      ops.calcPixel(data, points[i].x, &colour);
      ops.releaseRenderData(data);
    } else {
      ops.calcPixel(once, points[i].x, &colour);
    }
    benchmark::DoNotOptimize(colour);
    i = (i + 1) % bench::kPointCount;
  }
  ops.releaseRenderData(once);
  state.SetItemsProcessed(state.iterations());
}

void Register() {
  const Settings defaults;
  const Settings radial = {{kGradientMode, VhValue::Int32(1)}};
  const Settings fourBands = {{kBand3Enable, VhValue::Bool(true)},
                              {kBand4Enable, VhValue::Bool(true)}};
  const Settings graded = GradingSettings(kNonDefaultGrading);

  auto add = [](const char* name, auto&&... args) {
    benchmark::RegisterBenchmark(name, args...)->Unit(benchmark::kNanosecond);
  };
  add("Output/default", Output, defaults, false, 0);
  add("NoiseChild/default", NoiseChild);
  add("Output/no_child", Output, defaults, true, 0);
  add("Output/no_child/radial", Output, radial, true, 0);
  add("Output/no_child/alpha", Output, defaults, true, kAlphaTexflag);
  add("Output/no_child/four_bands", Output, fourBands, true, 0);
  add("Output/no_child/graded", Output, graded, true, 0);
  add("GradeColour/default", GradeColour, kDefaultGrading);
  add("GradeColour/graded", GradeColour, kNonDefaultGrading);
  add("GradientRenderData/prepare_lookup_release", GradientLookup, true);
  add("GradientRenderData/lookup", GradientLookup, false);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunWithGoals(
      argc, argv,
      {
          {"Output with its child / the child's own sample", "Output/default", "NoiseChild/default",
           1.3},
          {"Output without a child, per sample", "Output/no_child", "", 40.0},
      });
}
