#include "core/sample_plan.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "core/node.h"
#include "core/shading.h"
#include "platform/usable_cores.h"
#include "render/worker_holdings.h"

namespace vh {

namespace {

constexpr std::uint32_t kMaxLanes = 64;
constexpr std::uint32_t kOpen = ~std::uint32_t{0};  // entered, no step yet

std::uint32_t LaneCount(int threads) {
  const int wanted = threads > 0 ? threads : platform::UsableCores();
  return std::min(static_cast<std::uint32_t>(wanted), kMaxLanes);
}

std::atomic<std::uint64_t> g_plansMade{0};

// A free lane, or -1 when every lane is taken.
int TryTakeLane(const SamplePlan& plan) {
  std::uint64_t free = plan.freeLanes.load(std::memory_order_relaxed);
  while (free != 0) {
    const std::uint64_t lane = free & (~free + 1);
    if (plan.freeLanes.compare_exchange_weak(free, free & ~lane, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
      return std::countr_zero(lane);
    }
  }
  return -1;
}

void GiveBackLane(const SamplePlan& plan, int lane) {
  plan.freeLanes.fetch_or(std::uint64_t{1} << lane, std::memory_order_release);
}

int TakeLane(const SamplePlan& plan) {
  for (;;) {
    if (const int lane = TryTakeLane(plan); lane >= 0) {
      return lane;
    }
    // More threads sample than the preparation was told of: one of them
    // gives its lane back within one sample.
    std::this_thread::yield();
  }
}

VhVector* AllocateLane(std::size_t values) {
  return static_cast<VhVector*>(
      ::operator new[](values * sizeof(VhVector), std::align_val_t{kCacheLine}));
}

// The worker's first sample of the plan: a lane of the plan for the rest of
// the render, or, where more workers sample than the preparation was told
// of, values of the worker's own, so that it never waits for a lane.
[[gnu::noinline]] VhVector* HoldLane(const SamplePlan& plan, render::WorkerHoldings& worker) {
  render::WorkerHoldings::Holding* holding = worker.add();
  if (holding == nullptr) {
    return nullptr;
  }
  constexpr std::uint32_t kOwnValues = ~std::uint32_t{0};
  VhVector* values = nullptr;
  const int lane = TryTakeLane(plan);
  if (lane >= 0) {
    values = plan.values.get() + static_cast<std::size_t>(lane) * plan.laneStride;
    holding->index = static_cast<std::uint32_t>(lane);
  } else {
    try {
      values = AllocateLane(plan.laneStride);
    } catch (const std::bad_alloc&) {
      return nullptr;  // the slot stays unused; samples take lanes one at a time
    }
    holding->index = kOwnValues;
  }
  holding->owner = &plan;
  holding->generation = plan.generation;
  holding->data = values;
  holding->giveBack = [](render::WorkerHoldings::Holding& h) {
    if (h.index == kOwnValues) {
      SamplePlan::AlignedDelete{}(static_cast<VhVector*>(h.data));
    } else {
      GiveBackLane(*static_cast<const SamplePlan*>(h.owner), static_cast<int>(h.index));
    }
  };
  return values;
}

VhVector Composite(const SamplePlan& plan, const VhChannelData& cd, VhVector* values) {
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const SamplePlan::Step& step = plan.steps[i];
    VhVector result{0.0, 0.0, 0.0};
    if (step.leaf != nullptr) {
      VhChannelData local = cd;
      Sample(step.leaf, &local, &result);
    } else {
      for (std::uint32_t k = 0; k < step.operandCount; ++k) {
        const SamplePlan::Operand& operand = plan.operands[step.firstOperand + k];
        const VhVector& s = values[operand.step];
        const double o = operand.opacity;
        result.x = result.x * (1.0 - o) + s.x * o;
        result.y = result.y * (1.0 - o) + s.y * o;
        result.z = result.z * (1.0 - o) + s.z * o;
      }
    }
    values[i] = result;
  }
  return values[plan.steps.size() - 1];
}

}  // namespace

std::unique_ptr<SamplePlan> PlanSampling(const LayerShaderNode& root, int threads, int maxDepth) {
  auto plan = std::make_unique<SamplePlan>();
  std::unordered_map<const VhNode*, std::uint32_t> stepOf;
  bool shared = false;
  bool deep = false;
  struct Frame {
    const VhNode* node;
    std::size_t next;
  };
  std::vector<Frame> frames{{&root, 0}};
  stepOf.emplace(&root, kOpen);
  // Depth first, in layer order; a shader's step follows its layers' steps.
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const auto* layers = frame.node->kind == NodeKind::LayerShader
                             ? &static_cast<const LayerShaderNode*>(frame.node)->prepared
                             : nullptr;
    if (layers != nullptr && frame.next < layers->size()) {
      const VhNode* child = (*layers)[frame.next++].shader;
      const auto [it, fresh] = stepOf.emplace(child, kOpen);
      if (!fresh) {
        shared = shared || child->kind == NodeKind::LayerShader;
        continue;
      }
      deep = deep || static_cast<int>(frames.size()) > maxDepth;
      frames.push_back({child, 0});
      continue;
    }
    const VhNode* node = frame.node;
    frames.pop_back();
    const auto step = static_cast<std::uint32_t>(plan->steps.size());
    if (layers == nullptr) {
      plan->steps.push_back({node, 0, 0});
    } else {
      const auto first = static_cast<std::uint32_t>(plan->operands.size());
      for (const auto& layer : *layers) {
        const std::uint32_t from = stepOf.at(layer.shader);
        // The preparation keeps the layers free of circles; were one left,
        // its link would contribute nothing rather than loop.
        if (from != kOpen) {
          plan->operands.push_back({from, layer.opacity});
        }
      }
      plan->steps.push_back(
          {nullptr, first, static_cast<std::uint32_t>(plan->operands.size()) - first});
    }
    stepOf[node] = step;
  }
  if (!shared && !deep) {
    return nullptr;
  }
  plan->lanes = LaneCount(threads);
  // The fewest values that fill whole cache lines.
  constexpr std::size_t kLineValues = std::lcm(sizeof(VhVector), kCacheLine) / sizeof(VhVector);
  plan->laneStride = (plan->steps.size() + kLineValues - 1) / kLineValues * kLineValues;
  plan->values.reset(AllocateLane(std::size_t{plan->lanes} * plan->laneStride));
  plan->generation = g_plansMade.fetch_add(1, std::memory_order_relaxed) + 1;
  plan->freeLanes.store(plan->lanes == 64 ? ~std::uint64_t{0}
                                          : (std::uint64_t{1} << plan->lanes) - 1);
  return plan;
}

VhVector SampleByPlan(const SamplePlan& plan, const VhChannelData& cd) {
  if (render::WorkerHoldings* worker = render::WorkerHoldings::Current()) {
    const render::WorkerHoldings::Holding* held = worker->find(&plan, plan.generation);
    VhVector* values =
        held != nullptr ? static_cast<VhVector*>(held->data) : HoldLane(plan, *worker);
    if (values != nullptr) {
      return Composite(plan, cd, values);
    }
  }
  // A lane belongs to one sample at a time.
  const int lane = TakeLane(plan);
  const VhVector colour =
      Composite(plan, cd, plan.values.get() + static_cast<std::size_t>(lane) * plan.laneStride);
  GiveBackLane(plan, lane);
  return colour;
}

}  // namespace vh
