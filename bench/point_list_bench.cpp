// What `sample` spends on a long list besides the samples: reading the points
// of a text (one thread, and a pool of them) and making the text of their
// colours (one thread), per point.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/point_list.h"
#include "command/sample_text.h"
#include "goal_reporter.h"
#include "platform/worker_pool.h"

namespace {

constexpr std::size_t kPoints = 100000;

// The points scripts/bench-waits samples, in their shortest text.
std::vector<vh::cli::UvPoint> Points() {
  std::vector<vh::cli::UvPoint> points;
  for (std::size_t i = 0; i < kPoints; ++i) {
    points.push_back({-0.1 + 1.2 * static_cast<double>((i * 7919) % 100000) / 100000.0,
                      -0.1 + 1.2 * static_cast<double>((i * 104729) % 99991) / 99991.0, 0.0});
  }
  return points;
}

std::string Text(const std::vector<vh::cli::UvPoint>& points) {
  std::string text = "# points\n";
  char number[32];
  for (const vh::cli::UvPoint& p : points) {
    text.append(number, std::to_chars(number, number + sizeof number, p.u).ptr).push_back(',');
    text.append(number, std::to_chars(number, number + sizeof number, p.v).ptr).push_back('\n');
  }
  return text;
}

void ReadPoints(benchmark::State& state) {
  const std::string text = Text(Points());
  const auto threads = static_cast<int>(state.range(0));
  vh::platform::WorkerPool pool(threads);
  std::vector<vh::cli::UvPoint> points;
  for (auto _ : state) {
    points.clear();
    vh::command::ReadPointText(text, "points", points, {threads > 1 ? &pool : nullptr});
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

// Colours of the spread a shader gives: shortest texts of 16 and 17 digits.
void MakeText(benchmark::State& state) {
  const auto form = static_cast<vh::command::SampleTextForm>(state.range(0));
  const std::vector<vh::cli::UvPoint> points = Points();
  std::vector<VhVector> colours;
  for (const vh::cli::UvPoint& p : points) {
    colours.push_back({p.u * 0.7, p.v * 0.3 + 0.1, (p.u + p.v) / 3.0});
  }
  const std::unique_ptr<char[]> text(new char[kPoints * vh::command::MostSampleTextBytes(form)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vh::command::WriteSampleText(form, points.data(), colours.data(), 0, kPoints, text.get()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

}  // namespace

BENCHMARK(ReadPoints)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MakeText)
    ->ArgName("form")
    ->Arg(static_cast<int>(vh::command::SampleTextForm::kColours))
    ->Arg(static_cast<int>(vh::command::SampleTextForm::kEcho))
    ->Arg(static_cast<int>(vh::command::SampleTextForm::kJson))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::RunWithGoals(argc, argv, {});
}
