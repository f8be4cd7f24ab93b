// The stand-in host's noise shader, the floor every Vapora sample stands on,
// against a plain improved-Perlin yardstick at the same points: one lattice
// evaluation, and whole fractal samples of 1 to 8 octaves, where the
// yardstick sums its octaves at the points the stand-in's octaves use.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/noise.h"
#include "goal_reporter.h"
#include "yardstick_perlin.h"

namespace {

constexpr std::size_t kPointCount = 64 * 64;
constexpr double kFrequency = 4.0;  // the noise shader's default

// The UV points of a 64 x 64 render in the order it samples them, as the
// noise child receives them (w = 0). Neighbouring samples share their lattice
// cell as in a render, which keeps the yardstick's branches as predictable as
// they are there.
const std::vector<VhVector>& RenderPoints() {
  static const std::vector<VhVector> points = [] {
    std::vector<VhVector> p;
    for (int j = 0; j < 64; ++j) {
      for (int i = 0; i < 64; ++i) {
        p.push_back(VhVector{(i + 0.5) / 64.0, (j + 0.5) / 64.0, 0.0});
      }
    }
    return p;
  }();
  return points;
}

vh::noise::GradientNoise Lattice() {
  vh::noise::GradientNoise lattice;
  lattice.build(665);
  return lattice;
}

// One lattice evaluation at the first octave's points, lifted off the z = 0
// plane so that no coordinate is trivially zero.
template <typename Evaluate>
void OctaveLoop(benchmark::State& state, const Evaluate& evaluate) {
  const std::vector<VhVector>& points = RenderPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const VhVector& p = points[i];
    benchmark::DoNotOptimize(evaluate(p.x * kFrequency, p.y * kFrequency, 0.37));
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void StandInOctave(benchmark::State& state) {
  const vh::noise::GradientNoise lattice = Lattice();
  OctaveLoop(state, [&lattice](double x, double y, double z) { return lattice.evaluate(x, y, z); });
}

void YardstickOctave(benchmark::State& state) {
  const bench::YardstickPerlin perlin;
  OctaveLoop(state, [&perlin](double x, double y, double z) { return perlin.noise(x, y, z); });
}

// A whole sample of the noise shader, as the host takes it.
void StandInFractal(benchmark::State& state) {
  const vh::noise::GradientNoise lattice = Lattice();
  vh::noise::Settings settings;
  settings.octaves = static_cast<double>(state.range(0));
  // Worked out once, as the host's render preparation does.
  const vh::noise::Octaves octaves = vh::noise::PlanOctaves(settings);
  const std::vector<VhVector>& points = RenderPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vh::noise::Fractal(lattice, octaves, points[i]));
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick's octaves at the stand-in's octave points: doubled frequency
// and halved amplitude per octave, each octave shifted by the same offsets.
void YardstickFractal(benchmark::State& state) {
  const bench::YardstickPerlin perlin;
  const int octaves = static_cast<int>(state.range(0));
  const std::vector<VhVector>& points = RenderPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const VhVector& p = points[i];
    double sum = 0.0;
    double amplitude = 1.0;
    double frequency = kFrequency;
    for (int o = 0; o < octaves; ++o) {
      sum += amplitude * perlin.noise(p.x * frequency + o * 17.31, p.y * frequency + o * 5.79,
                                      p.z * frequency + o * 11.13);
      amplitude *= 0.5;
      frequency *= 2.0;
    }
    benchmark::DoNotOptimize(sum);
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("StandInNoise/octave", StandInOctave)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("Yardstick/octave", YardstickOctave)->Unit(benchmark::kNanosecond);
  for (auto* fractal : {benchmark::RegisterBenchmark("StandInNoise/fractal", StandInFractal),
                        benchmark::RegisterBenchmark("Yardstick/fractal", YardstickFractal)}) {
    fractal->ArgName("octaves")->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kNanosecond);
  }
  return bench::RunWithGoals(
      argc, argv,
      {
          {"Stand-in noise, one lattice evaluation / the yardstick's", "StandInNoise/octave",
           "Yardstick/octave", 1.5},
          {"Stand-in noise, 2 octaves (the child's default) / the yardstick's",
           "StandInNoise/fractal/octaves:2", "Yardstick/fractal/octaves:2", 1.5},
          {"Stand-in noise, 8 octaves / the yardstick's", "StandInNoise/fractal/octaves:8",
           "Yardstick/fractal/octaves:8", 1.5},
      });
}
