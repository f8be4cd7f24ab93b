// Sampling a layer shader whose layers lead to shared shaders. Sampled by
// plain recursion, a shader that n paths reach is sampled n times, and a
// stack of layer shaders that each link the next twice costs 2^depth
// samples. The plan, made when the render is prepared, lists every shader
// the layers reach once, each after the shaders it composites, so a sample
// costs one visit per shader and link; it needs no recursion, and its
// per-sample values live in lanes allocated with the plan, one per sampling
// thread, taken and given back without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host_abi.h"

namespace vh {

struct LayerShaderNode;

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
  std::vector<Step> steps;  // the root's composite last
  std::vector<Operand> operands;
  std::uint32_t lanes = 0;
  std::unique_ptr<VhVector[]> values;  // lanes x steps
  mutable std::atomic<std::uint64_t> freeLanes{0};
};

// A plan for the prepared layers below root when plain recursion would
// visit a layer shader twice or go deeper than maxDepth; NULL otherwise.
// threads: how many threads will sample at once (0: as many as the process
// has usable cores); at most 64 sample without waiting for a lane.
std::unique_ptr<SamplePlan> PlanSampling(const LayerShaderNode& root, int threads, int maxDepth);

// The root's colour at cd, bit for bit what the recursion gives: every leaf
// is sampled with its own copy of cd and the composites are made in the
// same order.
VhVector SampleByPlan(const SamplePlan& plan, const VhChannelData& cd);

}  // namespace vh
