/*
 * Drives a scene through a seeded run of weighted random operations while keeping its own small
 * model of what each kVaporaType node should own. Every step draws one operation, logs it if it
 * finds something to act on, then brings the model back in line with the live nodes, so
 * violation() can compare the two between steps. Operations that free a node first erase the links
 * that name it. Renders stay open across steps, and while one is open only the operations marked
 * for it run. tearDown() ends the life: it frees the document, and nothing can be stepped
 * afterwards.
 */
#include "random_life.h"

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "reliability/reliability_host.h"

namespace lifecycle {
namespace {

using namespace reliability;

constexpr int kThreads = 3;
constexpr int kMaxOpenRenders = 2;

// Collects the serials of the node and everything below it, so a whole branch can be tested for at
// once.
void Subtree(const VhNode* node, std::set<std::uint64_t>& serials) {
  serials.insert(node->serial);
  for (const VhNode* child : node->children) {
    Subtree(child, serials);
  }
}

void EraseLinks(VhContainer& c, const std::set<std::uint64_t>& serials) {
  // The ids are gathered first and erased in a second pass, since erasing from the entries while
  // the range loop walks them could invalidate its iterator.
  std::vector<std::int32_t> naming;
  for (const auto& [id, value] : c.entries) {
    if (value.kind == VH_DTYPE_LINK && serials.count(value.link.serial)) {
      naming.push_back(id);
    }
  }
  for (const std::int32_t id : naming) {
    c.erase(id);
  }
}

}  // namespace

RandomLife::RandomLife(vh::Host& host, std::uint32_t seed) : host_(host), random_(seed) {
  // The host outlives one life and its counters keep running, so violation() measures noise
  // preparations and releases from these starting values.
  const vh::HostCounters c = host_.counters();
  noisePreparations_ = c.noisePreparations;
  noiseReleases_ = c.noiseReleases;
  document_ = host_.createDocument();
  host_.createRenderSettings(document_);
  material_ = host_.createMaterial(document_);
  // A node in the colour channel, and one inside a layer shader in the alpha
  // channel: where the alpha copy has the most to get wrong.
  host_.setChannelShader(material_, kColour, host_.createShader(kVaporaType));
  VhNode* layerShader = host_.createShader(vh::kTypeLayerShader);
  host_.addShaderLayer(layerShader, host_.createShader(vh::kTypeNoiseShader));
  host_.addShaderLayer(layerShader, host_.createShader(kVaporaType));
  host_.setChannelShader(material_, kAlpha, layerShader);
  refresh();
}

bool RandomLife::rendering() const {
  return std::any_of(vapora_.begin(), vapora_.end(),
                     [](const auto& entry) { return entry.second.openRenders > 0; });
}

// Keeps one entry per live node of kVaporaType, keyed by serial. Entries whose serial no longer
// resolves go, and try_emplace adds the new ones while leaving the state of known nodes alone.
// Operations may create or free nodes indirectly, as a button press can, so this looks at the
// world instead of relying on each operation to report.
void RandomLife::refresh() {
  for (auto it = vapora_.begin(); it != vapora_.end();) {
    it = host_.world().findNode(it->first) == nullptr ? vapora_.erase(it) : std::next(it);
  }
  for (VhNode* node : live(kVaporaType)) {
    vapora_.try_emplace(node->serial);  // made by the plug-in: its Init gave it a child
  }
}

std::vector<VhNode*> RandomLife::live(std::int32_t type) const {
  std::vector<VhNode*> nodes;
  for (const auto& [serial, node] : host_.world().nodes()) {
    // A node already being freed may still be in the world's table; it must not be picked for
    // another operation.
    if (node->type == type && !node->dying) {
      nodes.push_back(node);
    }
  }
  // Sorting by serial fixes the order whatever order the table yields, so the same seed picks the
  // same nodes on every replay.
  std::sort(nodes.begin(), nodes.end(),
            [](const VhNode* a, const VhNode* b) { return a->serial < b->serial; });
  return nodes;
}

// Returns null when no such node lives, and then draws no random number; callers treat that as an
// operation with nothing to do.
VhNode* RandomLife::pick(std::int32_t type) {
  const std::vector<VhNode*> nodes = live(type);
  return nodes.empty() ? nullptr
                       : nodes[static_cast<std::size_t>(below(static_cast<int>(nodes.size())))];
}

VhNode* RandomLife::pickOpen() {
  std::vector<VhNode*> open;
  for (VhNode* node : live(kVaporaType)) {
    if (vapora_[node->serial].openRenders > 0) {
      open.push_back(node);
    }
  }
  return open.empty() ? nullptr
                      : open[static_cast<std::size_t>(below(static_cast<int>(open.size())))];
}

// Must run while the node is still alive, because it walks the node's children to find every
// serial that is about to vanish. Links sit in two places: a node's own container and, for layer
// shaders, the parameters of each layer.
void RandomLife::forgetLinksTo(const VhNode* node) {
  std::set<std::uint64_t> serials;
  Subtree(node, serials);
  for (const auto& [serial, other] : host_.world().nodes()) {
    // Nodes inside the branch go together with it, so their links need no clearing.
    if (serials.count(serial) != 0) {
      continue;
    }
    EraseLinks(other->data, serials);
    if (other->kind == vh::NodeKind::LayerShader) {
      for (VhLayer* layer : host_.layers(other)) {
        EraseLinks(layer->params, serials);
      }
    }
  }
}

// The host replaces a channel's shader: the old one goes, with its links.
void RandomLife::putIntoChannel(std::int32_t channel, VhNode* shader) {
  // Links are cleared before the free, then the channel takes the new shader; the incoming shader
  // is in no list, so it cannot be part of the branch freed here.
  if (VhNode* old = host_.channelShader(material_, channel)) {
    forgetLinksTo(old);
    host_.freeNode(old);
  }
  host_.setChannelShader(material_, channel, shader);
}

// A shader in no list goes into a channel, into a layer, or stays in none.
void RandomLife::place(VhNode* shader) {
  switch (below(4)) {
    case 0:
      log_.back() += " (in no list)";
      return;
    case 1:
      putIntoChannel(kColour, shader);
      log_.back() += " (colour channel)";
      return;
    case 2:
      putIntoChannel(kAlpha, shader);
      log_.back() += " (alpha channel)";
      return;
    default: {
      std::vector<VhNode*> targets = live(vh::kTypeLayerShader);
      // A new layer shader is itself among the live ones, and must not become a layer of itself.
      targets.erase(std::remove(targets.begin(), targets.end(), shader), targets.end());
      if (targets.empty()) {
        log_.back() += " (in no list)";
        return;
      }
      VhNode* target = targets[static_cast<std::size_t>(below(static_cast<int>(targets.size())))];
      host_.addShaderLayer(target, shader);
      log_.back() += " (a layer of " + std::to_string(target->serial) + ")";
    }
  }
}

// Samples one shader from three threads at once, alternating the colour and alpha channels. The
// coordinates come from the loop counters, not from random_, so the threads share no generator and
// replay stays exact: thread 2 at i = 11 samples u = 0.88 + 0.04 = 0.92. All threads are joined
// before returning, so no later operation can free the shader under them.
void RandomLife::sampleOnThreads(VhNode* shader) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, shader, t] {
      for (int i = 0; i < 12; ++i) {
        const double u = 0.08 * i + 0.02 * t;
        VhChannelData cd = vh::Host::channelData(u, 1.0 - u, 0.0, i % 2 == 0 ? kColour : kAlpha);
        host_.sample(shader, cd);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

void RandomLife::newVapora() {
  VhNode* node = host_.createShader(kVaporaType);
  if (node == nullptr) {
    return;
  }
  log_.push_back("new " + std::to_string(node->serial));
  place(node);
}

// The noise shader goes into the layer shader's list straight away; left in no list, violation()
// would count it as a private child.
void RandomLife::newLayerShader() {
  VhNode* layerShader = host_.createShader(vh::kTypeLayerShader);
  host_.addShaderLayer(layerShader, host_.createShader(vh::kTypeNoiseShader));
  log_.push_back("new layer shader " + std::to_string(layerShader->serial));
  place(layerShader);
}

void RandomLife::cloneVapora() {
  VhNode* node = pick(kVaporaType);
  if (node == nullptr) {
    return;
  }
  VhNode* clone = host_.clone(node);
  if (clone == nullptr) {
    return;
  }
  log_.push_back("clone " + std::to_string(node->serial) + " as " + std::to_string(clone->serial));
  place(clone);
}

void RandomLife::initVapora() {
  if (VhNode* node = pick(kVaporaType)) {
    log_.push_back("Init " + std::to_string(node->serial));
    RunInit(node);
    // Set to true whatever it was before: a second Init in a row must still leave the node with
    // exactly one child.
    vapora_[node->serial].hasChild = true;
  }
}

void RandomLife::freeVapora() {
  if (VhNode* node = pick(kVaporaType)) {
    log_.push_back("Free " + std::to_string(node->serial));
    RunFree(node);
    // Free may hit a node that has already lost its child; the model then expects none, just as
    // after the first Free.
    vapora_[node->serial].hasChild = false;
  }
}

void RandomLife::destroyNode() {
  VhNode* node = pick(below(2) == 0 ? kVaporaType : vh::kTypeLayerShader);
  if (node != nullptr) {
    log_.push_back("destroy " + std::to_string(node->serial));
    forgetLinksTo(node);
    host_.freeNode(node);
  }
}

void RandomLife::openRender() {
  VhNode* node = pick(kVaporaType);
  if (node != nullptr && vapora_[node->serial].openRenders < kMaxOpenRenders) {
    log_.push_back("InitRender " + std::to_string(node->serial));
    host_.initRender(node);
    ++vapora_[node->serial].openRenders;
  }
}

void RandomLife::closeRender() {
  if (VhNode* node = pickOpen()) {
    log_.push_back("FreeRender " + std::to_string(node->serial));
    host_.freeRender(node);
    // One FreeRender closes every InitRender before it: a node opened twice goes from 2 to 0, not
    // to 1.
    vapora_[node->serial].openRenders = 0;
  }
}

void RandomLife::sampleOpen() {
  if (VhNode* node = pickOpen()) {
    log_.push_back("sample " + std::to_string(node->serial));
    sampleOnThreads(node);
  }
}

// Opens, samples and closes within one step, so openRenders is left untouched. The channel may
// hold a layer shader, which reaches the nodes inside it through its layers.
void RandomLife::renderChannel() {
  const std::int32_t channel = below(2) == 0 ? kColour : kAlpha;
  if (VhNode* shader = host_.channelShader(material_, channel)) {
    log_.push_back("render channel " + std::to_string(channel));
    host_.initRender(shader);
    sampleOnThreads(shader);
    host_.freeRender(shader);
  }
}

void RandomLife::pressButton() {
  // The alpha copy is listed twice, so it gets half of the presses.
  static constexpr std::int32_t kButtons[] = {kButtonAlphaCopy, kButtonAlphaCopy, kButtonAbout,
                                              kButtonHelp};
  if (VhNode* node = pick(kVaporaType)) {
    const std::int32_t button = kButtons[below(4)];
    log_.push_back("press " + std::to_string(button) + " on " + std::to_string(node->serial));
    host_.pressButton(node, button);
  }
}

void RandomLife::describe() {
  if (VhNode* node = pick(kVaporaType)) {
    log_.push_back("describe " + std::to_string(node->serial));
    host_.describe(node);
  }
}

void RandomLife::setParameter() {
  VhNode* node = pick(kVaporaType);
  if (node == nullptr) {
    return;
  }
  VhContainer& c = host_.container(node);
  switch (below(4)) {
    case 0:
      c.setBool(1000 + 5 * below(4), below(2) == 0);
      break;
    case 1:
      c.setInt32(kGradientMode, below(3));
      break;
    case 2:
      c.setFloat(kNoiseStrength, 0.5 * below(3));
      break;
    default:
      c.setInt32(kAspectMode, below(3));
      break;
  }
  log_.push_back("set a parameter of " + std::to_string(node->serial));
}

// A layer that no longer links its shader, which stays in the layer
// shader's list: what a scene file may hold.
void RandomLife::unlinkLayer() {
  VhNode* layerShader = pick(vh::kTypeLayerShader);
  if (layerShader == nullptr) {
    return;
  }
  const std::vector<VhLayer*> layers = host_.layers(layerShader);
  if (!layers.empty()) {
    layers[static_cast<std::size_t>(below(static_cast<int>(layers.size())))]->params.erase(
        vh::kLayerLink);
    log_.push_back("unlink a layer of " + std::to_string(layerShader->serial));
  }
}

void RandomLife::step() {
  struct Operation {
    int weight;
    bool whileRendering;  // the host may run it while a render is open
    void (RandomLife::*run)();
  };
  static constexpr Operation kOperations[] = {
      {3, false, &RandomLife::newVapora},    {2, false, &RandomLife::newLayerShader},
      {2, false, &RandomLife::cloneVapora},  {1, false, &RandomLife::initVapora},
      {1, false, &RandomLife::freeVapora},   {2, false, &RandomLife::destroyNode},
      {3, true, &RandomLife::openRender},    {2, true, &RandomLife::closeRender},
      {3, true, &RandomLife::sampleOpen},    {2, false, &RandomLife::renderChannel},
      {3, false, &RandomLife::pressButton},  {1, true, &RandomLife::describe},
      {1, false, &RandomLife::setParameter}, {2, false, &RandomLife::unlinkLayer},
  };
  int total = 0;
  for (const Operation& op : kOperations) {
    total += op.weight;
  }
  // Walks the table, subtracting weights until the roll falls inside one. The weights add up to
  // 28; a roll of 8 passes 3, 2, 2 and 1, reaches 0 and lands on freeVapora.
  int roll = below(total);
  for (const Operation& op : kOperations) {
    if (roll < op.weight) {
      // A drawn operation that may not run during a render is skipped, not redrawn, so the step
      // then does nothing.
      if (op.whileRendering || !rendering()) {
        (this->*op.run)();
      }
      break;
    }
    roll -= op.weight;
  }
  refresh();
}

void RandomLife::closeRenders() {
  for (VhNode* node : live(kVaporaType)) {
    if (vapora_[node->serial].openRenders > 0) {
      host_.freeRender(node);
      vapora_[node->serial].openRenders = 0;
    }
  }
}

void RandomLife::tearDown() {
  closeRenders();
  // Shaders in no list are not reached by freeing the document. Noise shaders without a parent are
  // left out because they belong to a node that frees them.
  std::vector<std::uint64_t> loose;
  for (const auto& [serial, node] : host_.world().nodes()) {
    if (node->parent == nullptr && node->kind != vh::NodeKind::Document &&
        node->kind != vh::NodeKind::NoiseShader) {
      loose.push_back(serial);
    }
  }
  // Serials are held instead of pointers, and the freeing waits until the walk is over, because
  // each free changes the table being walked.
  for (const std::uint64_t serial : loose) {
    host_.freeNode(host_.world().findNode(serial));
  }
  host_.freeNode(document_);
  document_ = nullptr;
  material_ = nullptr;
  refresh();
}

// Returns the first broken rule as text, or an empty string when the scene is sound. It relies on
// vapora_ being current, which the refresh at the end of each step ensures.
std::string RandomLife::violation() const {
  if (std::string dangling = DanglingLink(host_); !dangling.empty()) {
    return dangling;
  }
  std::int64_t children = 0;
  for (const auto& [serial, node] : host_.world().nodes()) {
    // Having no parent tells a private child from a noise shader that sits in a layer shader's
    // list.
    children += node->kind == vh::NodeKind::NoiseShader && node->parent == nullptr ? 1 : 0;
  }
  std::int64_t owned = 0;
  for (const auto& [serial, state] : vapora_) {
    owned += state.hasChild ? 1 : 0;
  }
  if (children != owned) {
    return std::to_string(children) + " private noise children for " + std::to_string(owned) +
           " nodes that own one";
  }
  const vh::HostCounters c = host_.counters();
  const std::int64_t open =
      (c.noisePreparations - noisePreparations_) - (c.noiseReleases - noiseReleases_);
  // An open render may rightly hold preparations, so the balance is checked only when none is
  // open.
  if (!rendering() && open != 0) {
    return std::to_string(open) + " noise preparations not undone with every render closed";
  }
  return {};
}

}  // namespace lifecycle
