// Sampling a layer shader whose layers lead to shared shaders. Sampled by
// plain recursion, a shader that n paths reach is sampled n times, and a
// stack of layer shaders that each link the next twice costs 2^depth
// samples. The plan, made when the render is prepared, lists every shader
// the layers reach once, each after the shaders it composites, so a sample
// costs one visit per shader and link; it needs no recursion, and its
// per-sample values live in lanes allocated with the plan, one per sampling
// thread. A worker of the render holds its lane for the render's length
// (render/worker_holdings.h); any other thread takes one and gives it back,
// without a lock, at every sample.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "host_abi.h"

namespace vh {

struct LayerShaderNode;

// What the lanes and the mask of free lanes are laid out by: each starts a
// cache line of its own, so that one thread's writes do not take from the
// other threads a line they read.
inline constexpr std::size_t kCacheLine = 64;

struct SamplePlan {
  struct Step {
    const VhNode* leaf;  // a shader sampled as it is; NULL: a layer shader's composite
    std::uint32_t firstOperand;
    std::uint32_t operandCount;
  };
  struct Operand {
    std::uint32_t step;  // an earlier step's colour
    double opacity;
  };
  struct AlignedDelete {
    void operator()(VhVector* values) const {
      ::operator delete[](values, std::align_val_t{kCacheLine});
    }
  };
  std::vector<Step> steps;  // the root's composite last
  std::vector<Operand> operands;
  std::uint32_t lanes = 0;
  std::size_t laneStride = 0;  // values from one lane to the next: whole cache lines
  std::unique_ptr<VhVector[], AlignedDelete> values;  // lanes x laneStride, on a cache line
  std::uint64_t generation = 0;  // tells this plan from a later one at the same address
  alignas(kCacheLine) mutable std::atomic<std::uint64_t> freeLanes{0};
};

// A plan for the prepared layers below root when plain recursion would
// visit a layer shader twice or go deeper than maxDepth; NULL otherwise.
// threads: how many threads will sample at once (0: as many as the process
// has usable cores); at most 64 sample without waiting for a lane.
std::unique_ptr<SamplePlan> PlanSampling(const LayerShaderNode& root, int threads, int maxDepth);

// The root's colour at cd, bit for bit what the recursion gives: every leaf
// is sampled with its own copy of cd and the composites are made in the
// same order. On a render worker the first sample holds a lane (or, with
// every lane held, the worker's own values) until the worker ends.
VhVector SampleByPlan(const SamplePlan& plan, const VhChannelData& cd);

}  // namespace vh
