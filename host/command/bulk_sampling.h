// `sample`'s points on a pool of threads: first every point is sampled, in
// chunks handed out in turn; then the same threads make the text of each
// chunk while the calling thread writes the finished chunks in their order.
// The colours are those of one thread sampling the points one after another:
// every sample is a function of its point alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "command/sample_text.h"
#include "core/host.h"
#include "platform/worker_pool.h"
#include "scene/cli_values.h"

namespace vh::command {

struct BulkSampling {
  VhNode* node = nullptr;
  std::int32_t channel = 0;
  SampleTextForm form = SampleTextForm::kColours;
};

struct BulkPhases {
  int threads = 0;        // the threads that ran (1: the calling thread alone)
  double starting = 0.0;  // seconds to start them
  double sampling = 0.0;  // seconds from preparing the node to releasing it
  double writing = 0.0;   // seconds to make and write the text
};

// Prepares the node, samples every point, releases the node, and writes the
// text of every point to `out`. What `out` makes of a failed write is its
// own (its error flag).
BulkPhases SampleAndWrite(Host& host, const BulkSampling& job,
                          const std::vector<vh::cli::UvPoint>& points, platform::WorkerPool& pool,
                          std::FILE* out);

}  // namespace vh::command
