// Drawing a contact sheet's surround (the paper, the title and every label)
// for sweep's 25 cells of 256 x 256, in each sample type a file stores: the
// work the command's own thread does while the workers sample the cells.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "command/sweep_sheet.h"
#include "command/text_label.h"

namespace {

using vh::img::SampleType;

void BM_SheetSurround(benchmark::State& state) {
  const auto type = static_cast<SampleType>(state.range(0));
  const vh::command::LabelFont font(vh::command::DefaultLabelFont());
  std::vector<std::string> labels;
  for (int k = 0; k < 25; ++k) {
    labels.push_back(std::to_string(0.1 * (k % 5)) + ", " + std::to_string(0.5 + 0.375 * (k / 5)));
  }
  const vh::command::SheetGeometry geometry = vh::command::PlanSheet(
      25, 5, 256, 256, "Band 1: Width (across) \u00D7 Scale (down)", font, true);
  vh::command::ContactSheet sheet(geometry, type);
  for (auto _ : state) {
    sheet.drawSurround(font, labels);
    benchmark::DoNotOptimize(sheet.image().samples);
  }
}
BENCHMARK(BM_SheetSurround)
    ->ArgName("type")
    ->Arg(static_cast<int>(SampleType::UInt8))
    ->Arg(static_cast<int>(SampleType::UInt16))
    ->Arg(static_cast<int>(SampleType::Float))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
