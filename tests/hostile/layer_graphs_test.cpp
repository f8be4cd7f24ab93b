// Layer shaders link the shaders of their layers by reference, so a scene can
// make the links run in circles and lead many ways to one shader: a stack of
// 30 layer shaders that each link the next twice has 2^30 paths. Preparing,
// sampling, releasing and searching such a graph must cost time linear in
// its links, and give what the plain composite gives, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/layer_graph.h"
#include "core/sample_plan.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "counting_shader.h"
#include "platform/latch.h"
#include "render/render_job.h"
#include "render/worker_holdings.h"
#include "support/same_bits.h"

namespace hostile {
namespace {

constexpr int kLeaf = -1;

// A graph of layer shaders as the tests see it: layer shader i has the
// listed layers, each linking another layer shader or the counting leaf; a
// link marked leadsBack closes a circle and must be left out.
struct Link {
  int to;
  double opacity;
  bool leadsBack = false;
};
struct Graph {
  std::string name;
  std::vector<std::vector<Link>> layers;
};

// Each of depth layer shaders links the next one twice, the last the leaf.
// withCircles adds to each a link to itself and one to a layer shader of
// its own that links it back (depth + i).
Graph Stack(int depth, bool withCircles) {
  Graph g{withCircles ? "a stack of doubled links with circles" : "a stack of doubled links", {}};
  for (int i = 0; i < depth; ++i) {
    const int next = i + 1 < depth ? i + 1 : kLeaf;
    g.layers.push_back({{next, 0.5}, {next, 0.25}});
    if (withCircles) {
      g.layers.back().push_back({i, 1.0, true});
      g.layers.back().push_back({depth + i, 1.0, true});
    }
  }
  for (int i = 0; withCircles && i < depth; ++i) {
    g.layers.push_back({{i, 1.0, true}});
  }
  return g;
}

// The first links every other; each other one links the one before it and
// the leaf: n^2 / 2 paths, and one of them n links deep.
Graph Ladder(int n) {
  Graph g{"a ladder", {{}}};
  for (int i = 1; i < n; ++i) {
    g.layers[0].push_back({i, 0.75});
    g.layers.push_back({{kLeaf, 0.5}});
    if (i > 1) {
      g.layers.back().push_back({i - 1, 0.5});
    }
  }
  return g;
}

Graph Circle() {
  return {"two layer shaders linking each other",
          {{{1, 1.0, true}, {kLeaf, 0.5}}, {{0, 1.0, true}}}};
}

// The composite worked out over the graph itself, once per layer shader.
VhVector Expected(const Graph& g, const VhVector& leaf) {
  std::vector<std::optional<VhVector>> done(g.layers.size());
  std::function<VhVector(int)> colour = [&](int i) -> VhVector {
    if (i == kLeaf) {
      return leaf;
    }
    if (done[static_cast<std::size_t>(i)]) {
      return *done[static_cast<std::size_t>(i)];
    }
    VhVector result{0.0, 0.0, 0.0};
    for (const Link& link : g.layers[static_cast<std::size_t>(i)]) {
      if (link.leadsBack) {
        continue;
      }
      const VhVector s = colour(link.to);
      const double o = link.opacity;
      result.x = result.x * (1.0 - o) + s.x * o;
      result.y = result.y * (1.0 - o) + s.y * o;
      result.z = result.z * (1.0 - o) + s.z * o;
    }
    done[static_cast<std::size_t>(i)] = result;
    return result;
  };
  return colour(0);
}

class LayerGraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCountingShader(host);
    document = host.createDocument();
    host.createRenderSettings(document);
    material = host.createMaterial(document);
  }

  // Builds the graph in the material, layer shader 0 in its colour channel.
  void build(const Graph& g) {
    leaf = host.createShader(kCountingType);
    vh::InsertIntoList(material, leaf, nullptr);
    for (std::size_t i = 0; i < g.layers.size(); ++i) {
      shaders.push_back(host.createShader(vh::kTypeLayerShader));
      vh::InsertIntoList(material, shaders.back(), leaf);
    }
    for (std::size_t i = 0; i < g.layers.size(); ++i) {
      for (const Link& link : g.layers[i]) {
        VhNode* to = link.to == kLeaf ? leaf : shaders[static_cast<std::size_t>(link.to)];
        VhLayer* layer = host.addLayer(shaders[i], vh::kLayerShader);
        layer->params.setLinkSerial(vh::kLayerLink, to->serial);
        layer->params.setFloat(vh::kLayerOpacity, link.opacity);
      }
    }
    host.setChannelShader(material, 0, shaders[0]);
  }

  // How many layers that count link node i (kLeaf: the leaf), root 1 more.
  static std::int64_t LinksTo(const Graph& g, int target) {
    std::int64_t n = target == 0 ? 1 : 0;
    for (const auto& layers : g.layers) {
      for (const Link& link : layers) {
        n += !link.leadsBack && link.to == target ? 1 : 0;
      }
    }
    return n;
  }

  Counts& calls = CountingCalls();
  vh::Host host;
  VhNode* document = nullptr;
  VhNode* material = nullptr;
  VhNode* leaf = nullptr;
  std::vector<VhNode*> shaders;
};

const Graph kGraphs[] = {Stack(30, false), Stack(30, true), Ladder(3000), Circle()};

TEST_F(LayerGraphs, EveryShaderIsPreparedOncePerLinkAndSampledOncePerSample) {
  for (const Graph& g : kGraphs) {
    SCOPED_TRACE(g.name);
    shaders.clear();
    build(g);
    calls.preparations = 0;
    calls.releases = 0;
    ASSERT_EQ(host.initRender(shaders[0]), VH_OK);
    // Plain recursion prepared a shader once per path: 2^30 times at the
    // bottom of the stacks, n^2 / 2 times over the ladder.
    EXPECT_EQ(calls.preparations.load(), LinksTo(g, kLeaf));
    for (std::size_t i = 0; i < shaders.size(); ++i) {
      ASSERT_EQ(shaders[i]->initRenderCalls, LinksTo(g, static_cast<int>(i))) << i;
    }
    for (const auto& [u, v] : {std::pair{0.25, 0.75}, {0.5, 0.5}, {1.0 / 3.0, 0.1}}) {
      calls.samples = 0;
      const VhVector got = host.sampleUv(shaders[0], u, v);
      EXPECT_EQ(calls.samples.load(), 1);
      const VhChannelData cd = vh::Host::channelData(u, v);
      const VhVector want = Expected(g, CountingColour(cd.p));
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.z, want.z);
    }
    host.freeRender(shaders[0]);
    EXPECT_EQ(calls.releases.load(), calls.preparations.load());
    for (const VhNode* node : shaders) {
      ASSERT_EQ(node->freeRenderCalls, node->initRenderCalls);
    }
    host.freeNode(material);
    material = host.createMaterial(document);
  }
}

TEST_F(LayerGraphs, AChannelInsideAnotherIsPreparedByItselfAndReleasedWithIt) {
  build(Stack(30, false));
  // The alpha channel's shader sits halfway down the colour channel's stack.
  VhNode* inner = shaders[15];
  ASSERT_EQ(host.initRender(shaders[0]), VH_OK);
  ASSERT_EQ(host.initRender(inner), VH_OK);
  calls.samples = 0;
  const VhVector got = host.sampleUv(inner, 0.3, 0.6);
  EXPECT_EQ(calls.samples.load(), 1);
  const VhVector want =
      Expected(Stack(15, false), CountingColour(vh::Host::channelData(0.3, 0.6).p));
  EXPECT_TRUE(vapora_test::SameBits(got, want))
      << got.x << " " << got.y << " " << got.z << " instead of " << want.x << " " << want.y << " "
      << want.z;
  host.freeRender(inner);
  host.freeRender(shaders[0]);
  for (const VhNode* node : shaders) {
    ASSERT_EQ(node->freeRenderCalls, node->initRenderCalls);
    ASSERT_EQ(static_cast<const vh::LayerShaderNode*>(node)->preparations, 0);
  }
}

// Many threads sample one shared graph, more of them than the preparation
// was told of: each sample takes a lane of its own or waits for one.
TEST_F(LayerGraphs, ThreadsSampleASharedGraphAsOneThreadDoes) {
  build(Stack(30, true));
  VhInitRenderStruct irs = vh::DefaultInitRenderStruct(document);
  irs.threadCount = 2;
  ASSERT_EQ(host.initRender(shaders[0], &irs), VH_OK);
  constexpr int kThreads = 8;
  constexpr int kPoints = 200;
  std::vector<VhVector> alone(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    alone[static_cast<std::size_t>(i)] = host.sampleUv(shaders[0], i / 200.0, 1.0 - i / 400.0);
  }
  std::vector<std::vector<VhVector>> got(kThreads, std::vector<VhVector>(kPoints));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPoints; ++i) {
        got[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] =
            host.sampleUv(shaders[0], i / 200.0, 1.0 - i / 400.0);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const auto& samples : got) {
    for (int i = 0; i < kPoints; ++i) {
      ASSERT_TRUE(vapora_test::SameBits(samples[static_cast<std::size_t>(i)],
                                        alone[static_cast<std::size_t>(i)]))
          << "point " << i;
    }
  }
  host.freeRender(shaders[0]);

  // The renderer tells the preparation how many threads it runs.
  vh::render::RenderJob job;
  job.document = document;
  job.colour = {shaders[0], 0};
  job.width = 16;
  job.height = 16;
  job.threads = kThreads;
  job.tileSize = 4;
  const vh::render::Image image = vh::render::Render(*host.tables().shader, job);
  host.initRender(shaders[0]);
  for (int j = 0; j < job.height; ++j) {
    for (int i = 0; i < job.width; ++i) {
      const VhVector one = host.sampleUv(shaders[0], (i + 0.5) / 16.0, (j + 0.5) / 16.0);
      ASSERT_EQ(image.pixels[static_cast<std::size_t>((j * 16 + i) * 3)], one.x);
    }
  }
  host.freeRender(shaders[0]);
}

// A render worker holds a lane from its first sample until it ends, and a
// worker beyond the lanes samples into values of its own rather than wait:
// every worker gives the bits one thread gives, and each lane goes back.
TEST_F(LayerGraphs, RenderWorkersHoldTheirLanesAndGiveThemBack) {
  build(Stack(12, false));
  VhInitRenderStruct irs = vh::DefaultInitRenderStruct(document);
  irs.threadCount = 2;
  ASSERT_EQ(host.initRender(shaders[0], &irs), VH_OK);
  const vh::SamplePlan& plan = *static_cast<const vh::LayerShaderNode*>(shaders[0])->plan;
  const std::uint64_t allFree = plan.freeLanes.load();
  ASSERT_EQ(allFree, 3u);
  constexpr int kPoints = 100;
  const auto point = [](int i) { return std::pair{i / 100.0, 1.0 - i / 300.0}; };
  std::vector<VhVector> alone(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    alone[static_cast<std::size_t>(i)] = host.sampleUv(shaders[0], point(i).first, point(i).second);
  }
  ASSERT_EQ(plan.freeLanes.load(), allFree);
  {
    const vh::render::WorkerHoldings worker;
    host.sampleUv(shaders[0], 0.5, 0.5);
    EXPECT_EQ(std::popcount(plan.freeLanes.load()), 1) << "the worker keeps its lane";
  }
  EXPECT_EQ(plan.freeLanes.load(), allFree);

  constexpr int kWorkers = 5;
  vh::platform::Latch allHold(kWorkers);
  std::vector<std::vector<VhVector>> got(kWorkers, std::vector<VhVector>(kPoints));
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t) {
    workers.emplace_back([&, t] {
      const vh::render::WorkerHoldings worker;
      host.sampleUv(shaders[0], 0.5, 0.5);
      allHold.count_down();
      allHold.wait();
      for (int i = 0; i < kPoints; ++i) {
        got[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] =
            host.sampleUv(shaders[0], point(i).first, point(i).second);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(plan.freeLanes.load(), allFree);
  for (const auto& samples : got) {
    for (int i = 0; i < kPoints; ++i) {
      ASSERT_TRUE(vapora_test::SameBits(samples[static_cast<std::size_t>(i)],
                                        alone[static_cast<std::size_t>(i)]))
          << "point " << i;
    }
  }
  host.freeRender(shaders[0]);
}

// A shader's own preparation may change the scene below a layer shader the
// preparation has already looked through: here it puts back into the
// material a layer shader that a link names, so that the link leads
// somewhere only from then on.
TEST_F(LayerGraphs, ALinkThatLeadsSomewhereOnlyOnceAShaderIsPreparedIsPreparedToo) {
  static VhNode* hidden = nullptr;
  static VhNode* into = nullptr;
  constexpr std::int32_t kInsertingType = 9000016;
  VhNodeCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.alloc = [] { return reinterpret_cast<VhInstance*>(&hidden); };
  callbacks.initRender = [](VhInstance*, VhNode*, const VhInitRenderStruct*) -> std::int32_t {
    vh::InsertIntoList(into, std::exchange(hidden, nullptr), nullptr);
    return VH_OK;
  };
  vh::ShaderType type;
  type.id = kInsertingType;
  type.name = "Inserting";
  type.callbacks = callbacks;
  type.plugin = -1;
  host.world().shaderTypes[kInsertingType] = type;

  // 0 links the inserting shader, then 1; 1 links 2, which is not yet in
  // the material when 0 is prepared.
  VhNode* inserting = host.createShader(kInsertingType);
  vh::InsertIntoList(material, inserting, nullptr);
  for (int i = 0; i < 3; ++i) {
    shaders.push_back(host.createShader(vh::kTypeLayerShader));
  }
  vh::InsertIntoList(material, shaders[0], inserting);
  vh::InsertIntoList(material, shaders[1], shaders[0]);
  const auto link = [&](VhNode* from, VhNode* to) {
    host.addLayer(from, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, to->serial);
  };
  link(shaders[0], inserting);
  link(shaders[0], shaders[1]);
  link(shaders[1], shaders[2]);
  hidden = shaders[2];
  into = material;
  host.setChannelShader(material, 0, shaders[0]);

  ASSERT_EQ(host.initRender(shaders[0]), VH_OK);
  EXPECT_EQ(hidden, nullptr);
  EXPECT_EQ(shaders[2]->initRenderCalls, 1);
  host.freeRender(shaders[0]);
  EXPECT_EQ(shaders[2]->freeRenderCalls, 1);
}

TEST_F(LayerGraphs, SearchesEnterEachLayerShaderOnceAndFindTheFirstInLayerOrder) {
  build(Stack(30, true));
  int asked = 0;
  const auto none = [&asked](const VhNode*) {
    ++asked;
    return false;
  };
  EXPECT_EQ(vh::FindInLayers(shaders[0], none), nullptr);
  EXPECT_EQ(asked, 30 * 4 + 30);  // every layer of every layer shader, once

  // The first in layer order, down the first layers: through 29 layer
  // shaders' first layers to the leaf.
  std::vector<std::size_t> path;
  const auto is = [](const VhNode* target) {
    return [target](const VhNode* n) { return n == target; };
  };
  EXPECT_EQ(vh::FindInLayers(shaders[0], is(leaf), &path), leaf);
  EXPECT_EQ(path, std::vector<std::size_t>(30, 0));
  EXPECT_EQ(vh::FindInLayers(shaders[0], is(shaders[2]), &path), shaders[2]);
  EXPECT_EQ(path, (std::vector<std::size_t>{0, 0}));
  // Round a circle and on.
  VhNode* side = shaders[59];
  EXPECT_EQ(vh::FindInLayers(shaders[29], is(side), &path), side);
  EXPECT_EQ(path, std::vector<std::size_t>{3});
  EXPECT_EQ(vh::FindInLayers(side, is(leaf), &path), leaf);
  EXPECT_EQ(path, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(vh::FindInLayers(side, is(shaders[0])), nullptr);
}

}  // namespace
}  // namespace hostile
