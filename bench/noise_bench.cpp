// The stand-in host's noise shader, the floor every Vapora sample stands on:
// one octave of its lattice and whole fractal samples, per octave, against a
// plain improved-Perlin sample at the same points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/noise.h"
#include "goal_reporter.h"
#include "yardstick_perlin.h"

namespace {

constexpr std::size_t kPointCount = 4096;

// Points over four lattice cells in x and y, as the noise child sees the UV
// square at its default frequency, with z spread as well so that no axis is
// trivially zero.
const std::vector<VhVector>& NoisePoints() {
  static const std::vector<VhVector> points = [] {
    std::vector<VhVector> p;
    std::uint32_t state = 777u;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (std::size_t i = 0; i < kPointCount; ++i) {
      const double x = next() * 4.0;
      const double y = next() * 4.0;
      const double z = next() * 4.0;
      p.push_back(VhVector{x, y, z});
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

void StandInOctave(benchmark::State& state) {
  const vh::noise::GradientNoise lattice = Lattice();
  const std::vector<VhVector>& points = NoisePoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const VhVector& p = points[i];
    benchmark::DoNotOptimize(lattice.evaluate(p.x, p.y, p.z));
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void YardstickOctave(benchmark::State& state) {
  const bench::YardstickPerlin perlin;
  const std::vector<VhVector>& points = NoisePoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const VhVector& p = points[i];
    benchmark::DoNotOptimize(perlin.noise(p.x, p.y, p.z));
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations());
}

// A whole sample of the noise shader, as the host samples it; the points are
// taken back to the UV square that the shader scales by its frequency.
void StandInFractal(benchmark::State& state) {
  const vh::noise::GradientNoise lattice = Lattice();
  vh::noise::Settings settings;
  settings.octaves = static_cast<double>(state.range(0));
  const std::vector<VhVector>& points = NoisePoints();
  std::vector<VhVector> uv;
  for (const VhVector& p : points) {
    uv.push_back(VhVector{p.x / 4.0, p.y / 4.0, p.z / 4.0});
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vh::noise::Fractal(lattice, settings, uv[i]));
    i = (i + 1) % kPointCount;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("StandInNoise/octave", StandInOctave)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("Yardstick/octave", YardstickOctave)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("StandInNoise/fractal", StandInFractal)
      ->ArgName("octaves")
      ->Arg(1)
      ->Arg(2)
      ->Arg(3)
      ->Arg(8)
      ->Unit(benchmark::kNanosecond);
  return bench::RunWithGoals(
      argc, argv,
      {
          {"Stand-in noise, one octave / the yardstick", "StandInNoise/octave", 1.0,
           "Yardstick/octave", 1.5},
          {"Stand-in noise, per octave of a 2-octave sample / the yardstick",
           "StandInNoise/fractal/octaves:2", 2.0, "Yardstick/octave", 1.5},
          {"Stand-in noise, per octave of an 8-octave sample / the yardstick",
           "StandInNoise/fractal/octaves:8", 8.0, "Yardstick/octave", 1.5},
      });
}
