/*
 * Takes one node through ten phases on a host and records what each shows, so that two runs can be
 * compared field by field. Scene, node and material persist from phase to phase, and each phase
 * reads what earlier ones left behind. Phases that need a missing node or alpha copy are skipped,
 * but their counts are still marked and their fields keep the defaults. Reference samples come
 * from a separate node with the same settings, taken at the same points, which makes them
 * comparable with the life's samples.
 */
#include "life_scenario.h"

#include <sstream>

#include "reliability/reliability_host.h"

namespace faults {
namespace {

using namespace reliability;

// Inside the pattern, where every kind of damage shows, and one point beyond
// its disc.
constexpr VhVector kPoints[] = {
    {0.5, 0.5, 0.0}, {0.45, 0.5, 0.0}, {0.4, 0.56, 0.0}, {0.33, 0.62, 0.0}, {0.05, 0.05, 0.0}};
// The alpha channel's gain must show, and the band values' labels must differ
// from their resource labels, so the life's nodes carry these two settings.
void Configure(vh::Host& host, VhNode* node) {
  host.container(node).setFloat(kAlphaGain, 2.0);
  host.container(node).setInt32(kGradientMode, 1);
}

// Results follow the order of kPoints, so two sample sets compare index by index. Each caller
// samples between initRender and freeRender.
std::vector<VhVector> Samples(vh::Host& host, VhNode* shader, std::int32_t channel) {
  std::vector<VhVector> out;
  for (const VhVector& p : kPoints) {
    out.push_back(host.sampleUv(shader, p.x, p.y, channel));
  }
  return out;
}

// Keeps an absent entry apart from a stored 0, which is the value the undisturbed life leaves in
// 2004.
std::optional<std::int32_t> Int32Entry(const VhContainer& c, std::int32_t id) {
  return c.has(id) ? std::optional<std::int32_t>(c.getInt32(id)) : std::nullopt;
}

// A length mismatch counts as a difference: a render that never ran (no samples) must not pass for
// a black one (five zero vectors).
bool SameSamples(const std::vector<VhVector>& a, const std::vector<VhVector>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

std::string ShowSamples(const std::vector<VhVector>& samples) {
  std::string text;
  for (const VhVector& c : samples) {
    text += Show(c) + " ";
  }
  return text.empty() ? "none" : text;
}

template <typename T>
std::string ShowOptional(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string("unset");
}

}  // namespace

const char* PhaseName(Phase phase) {
  // The order must follow Phase, as the enum value is the index. A missing name would leave a null
  // pointer at the end of the array.
  static const char* const kNames[kPhaseCount] = {
      "setup",       "create",     "render",       "describe", "about button",
      "help button", "alpha copy", "alpha render", "clone",    "teardown"};
  return kNames[static_cast<int>(phase)];
}

// One entry for each sample point; with another length SameSamples would reject it before looking
// at a colour.
std::vector<VhVector> Black() {
  return std::vector<VhVector>(std::size(kPoints), VhVector{0.0, 0.0, 0.0});
}

std::string Differences(const Observation& want, const Observation& seen) {
  std::ostringstream out;
  // Writes nothing for equal fields, so an empty result means no difference. A failed creation
  // starts with "created: want 1, seen 0; ".
  const auto field = [&](bool same, const char* name, const std::string& w, const std::string& s) {
    if (!same) {
      out << name << ": want " << w << ", seen " << s << "; ";
    }
  };
  const auto number = [&](auto w, auto s, const char* name) {
    field(w == s, name, std::to_string(w), std::to_string(s));
  };
  const auto samples = [&](const auto& w, const auto& s, const char* name) {
    field(SameSamples(w, s), name, ShowSamples(w), ShowSamples(s));
  };
  number(want.created, seen.created, "created");
  number(want.initRender, seen.initRender, "initRender");
  samples(want.colour, seen.colour, "colour");
  field(want.material2004 == seen.material2004, "material 2004", ShowOptional(want.material2004),
        ShowOptional(seen.material2004));
  number(want.described, seen.described, "described");
  number(want.descriptionFlags, seen.descriptionFlags, "description flags");
  // Order counts in this comparison. Each parameter prints as id:label, then + if enabled or - if
  // not.
  if (want.editor != seen.editor) {
    std::string w;
    std::string s;
    for (const ParameterSeen& p : want.editor) {
      w += std::to_string(p.id) + ":" + p.label + (p.enabled ? "+" : "-") + " ";
    }
    for (const ParameterSeen& p : seen.editor) {
      s += std::to_string(p.id) + ":" + p.label + (p.enabled ? "+" : "-") + " ";
    }
    field(false, "editor", w, s);
  }
  // The texts are compared in full, but only the counts and the first seen text are printed: a box
  // that lost its text reads "want 1, seen 1 ''".
  field(want.boxTexts == seen.boxTexts, "message boxes", std::to_string(want.boxTexts.size()),
        std::to_string(seen.boxTexts.size()) +
            (seen.boxTexts.empty() ? "" : " '" + seen.boxTexts[0] + "'"));
  field(want.openedFiles == seen.openedFiles, "opened files",
        std::to_string(want.openedFiles.size()), std::to_string(seen.openedFiles.size()));
  number(want.formerAlphaAlive, seen.formerAlphaAlive, "former alpha shader alive");
  field(want.alphaShader == seen.alphaShader, "alpha shader", want.alphaShader, seen.alphaShader);
  number(want.alphaEnabled, seen.alphaEnabled, "alpha enabled");
  field(want.material2008 == seen.material2008, "material 2008", ShowOptional(want.material2008),
        ShowOptional(seen.material2008));
  number(want.alphaInitRender, seen.alphaInitRender, "alpha initRender");
  samples(want.alphaColour, seen.alphaColour, "alpha colour");
  number(want.cloneMade, seen.cloneMade, "clone made");
  number(want.cloneInitRender, seen.cloneInitRender, "clone initRender");
  samples(want.cloneColour, seen.cloneColour, "clone colour");
  number(want.logLines, seen.logLines, "log lines");
  return out.str();
}

Observation RunLife(vh::Host& host, PhaseCalls* calls) {
  // Counts run on from the last reset of the fault switch, so the caller resets it before the
  // life. A phase's own calls are the difference from the phase before: with 3 at the end of
  // Create and 5 at the end of Render, calls 4 and 5 belong to Render.
  const auto mark = [&](Phase phase) {
    if (calls != nullptr) {
      for (int op = 0; op < vh::kFaultOpCount; ++op) {
        (*calls)[static_cast<int>(phase)][op] = host.faults().calls(static_cast<vh::FaultOp>(op));
      }
    }
  };
  Observation o;
  // The host's log outlives a single life, so only lines added after this point are counted.
  const std::size_t logsBefore = host.logLines().size();

  // The alpha channel starts with a layer shader, which the copy must replace.
  VhNode* document = host.createDocument();
  // The sweep has no rule for Setup: a fault-switch call counted while the scene is built would be
  // reported as one without an expectation.
  host.createRenderSettings(document);
  VhNode* material = host.createMaterial(document);
  VhNode* layer = host.createShader(vh::kTypeLayerShader);
  host.addShaderLayer(layer, host.createShader(vh::kTypeNoiseShader));
  host.setChannelShader(material, kAlpha, layer);
  // Kept because the alpha copy may free the layer shader; looking up the serial later avoids
  // touching a dangling pointer.
  const std::uint64_t layerSerial = layer->serial;
  mark(Phase::Setup);

  VhNode* node = host.createShader(kVaporaType);
  o.created = node != nullptr;
  mark(Phase::Create);

  if (node != nullptr) {
    // The node must sit in the material before it is prepared, as its render writes 2004 into the
    // owning material.
    host.setChannelShader(material, kColour, node);
    Configure(host, node);
    o.initRender = host.initRender(node);
    o.colour = Samples(host, node, kColour);
    host.freeRender(node);
    o.material2004 = Int32Entry(material->data, kMaterial2004);
  }
  mark(Phase::Render);

  if (node != nullptr) {
    const vh::EditorView view = host.describe(node);
    // False even in the undisturbed life; whether the description loaded shows in the flags.
    o.described = view.callbackResult;
    o.descriptionFlags = view.flags;
    for (const vh::ParameterView& p : view.parameters) {
      o.editor.push_back({p.id, p.label, p.enabled});
    }
  }
  mark(Phase::Describe);

  if (node != nullptr) {
    // Earlier lives on the same host leave their boxes in this list, so reading starts after them.
    const std::size_t before = host.messageBoxes().size();
    host.pressButton(node, kButtonAbout);
    const auto boxes = host.messageBoxes();
    for (std::size_t i = before; i < boxes.size(); ++i) {
      o.boxTexts.push_back(boxes[i].text);
    }
  }
  mark(Phase::About);

  if (node != nullptr) {
    const std::size_t before = host.openedFiles().size();
    host.pressButton(node, kButtonHelp);
    const auto opened = host.openedFiles();
    o.openedFiles.assign(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end());
  }
  mark(Phase::Help);

  if (node != nullptr) {
    host.pressButton(node, kButtonAlphaCopy);
  }
  // Read even without a node: the layer shader is then still in place, which matches the defaults
  // of an Observation and so the expectation for a failed creation.
  o.formerAlphaAlive = host.world().findNode(layerSerial) != nullptr;
  // Fetched again because the button replaces the channel's shader; null here means the old one
  // went and no copy took its place.
  VhNode* alpha = host.channelShader(material, kAlpha);
  o.alphaShader = alpha == nullptr                      ? "empty"
                  : alpha->type == kVaporaType          ? "vapora"
                  : alpha->type == vh::kTypeLayerShader ? "layer"
                                                        : "other";
  o.alphaEnabled = host.channelEnabled(material, kAlpha);
  o.material2008 = Int32Entry(material->data, kMaterial2008);
  mark(Phase::AlphaCopy);

  // The type check keeps a surviving layer shader from being rendered as if it were the copy.
  // Without a copy, alphaInitRender stays -1 and alphaColour empty.
  if (alpha != nullptr && alpha->type == kVaporaType) {
    o.alphaInitRender = host.initRender(alpha);
    o.alphaColour = Samples(host, alpha, kAlpha);
    host.freeRender(alpha);
  }
  mark(Phase::AlphaRender);

  if (node != nullptr) {
    // The clone is never put into a channel, so it has no owning material and freeing the document
    // would not reach it; hence its own freeNode below.
    VhNode* clone = host.clone(node);
    o.cloneMade = clone != nullptr;
    if (clone != nullptr) {
      o.cloneInitRender = host.initRender(clone);
      o.cloneColour = Samples(host, clone, kColour);
      host.freeRender(clone);
      host.freeNode(clone);
    }
  }
  mark(Phase::Clone);

  // Takes the material, the node and the alpha shader with it. The log is counted afterwards, so
  // that lines written during teardown are included.
  host.freeNode(document);
  mark(Phase::Teardown);
  o.logLines = host.logLines().size() - logsBefore;
  return o;
}

Reference RenderAlone(vh::Host& host, std::int32_t parameter, double value) {
  Reference r;
  VhNode* node = host.createShader(kVaporaType);
  if (node == nullptr) {
    // Without a node both sample sets stay empty.
    return r;
  }
  Configure(host, node);
  // Set after Configure so that this value wins; passing kAlphaGain with 2.0 just repeats the
  // common setup and gives the normal picture.
  host.container(node).setFloat(parameter, value);
  host.initRender(node);
  // One preparation serves both channels, since the channel is chosen per sample.
  r.colour = Samples(host, node, kColour);
  r.alpha = Samples(host, node, kAlpha);
  host.freeRender(node);
  host.freeNode(node);
  return r;
}

}  // namespace faults
