/*
 * Computes every case on this build and packs the results as bit patterns. RunCases hands each
 * case to Render or Sample, which opens its own Session, so no settings carry over, and records
 * the shape that Compare later uses to name a place. Both pass a compute function to
 * ComputeWithTwin, which records inputs and probes, runs it twice and stores values and twins side
 * by side. An exception from any case ends the run without a dump.
 */
#include "identity/dump.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "command/command_error.h"
#include "command/node_path.h"
#include "command/overrides.h"
#include "command/session.h"
#include "core/gradient.h"
#include "core/node.h"
#include "core/scene_ops.h"
#include "core/shading.h"
#include "render/render_job.h"

namespace vh::identity {

namespace {

using command::Session;

// Ids of parameters in a node's data: RecordProbes reads the first, ComputeWithTwin overwrites the
// second for the twin.
constexpr std::int32_t kRotation = 1023;
constexpr std::int32_t kGradePower = 6503;

// Labels are numbered by position in this list and Compare wants inputs in the same order, so the
// order comes from the serials and not from the container.
std::vector<VhNode*> NodesBySerial(Host& host) {
  std::vector<VhNode*> nodes;
  for (const auto& [serial, node] : host.world().nodes()) {
    nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const VhNode* a, const VhNode* b) { return a->serial < b->serial; });
  return nodes;
}

std::vector<VhNode*> VaporaNodes(Host& host) {
  std::vector<VhNode*> nodes = NodesBySerial(host);
  std::erase_if(nodes, [](const VhNode* n) { return n->type != command::kVaporaType; });
  return nodes;
}

void AddInput(CaseValues& c, const std::string& label, double value) {
  c.inputs.emplace_back(label, BitsOf(value));
}

// Every number the world's nodes hold, so that a parameter read differently
// by one build (a parser, not the plug-in) is told apart.
void RecordInputs(Host& host, CaseValues& c) {
  int index = 0;
  for (VhNode* node : NodesBySerial(host)) {
    const std::string prefix = "node" + std::to_string(index++) + "." + std::to_string(node->type);
    for (const auto& [id, value] : node->data.entries) {
      const std::string label = prefix + "." + std::to_string(id);
      if (value.kind == VH_DTYPE_FLOAT) {
        AddInput(c, label, value.real);
      } else if (value.kind == VH_DTYPE_INT32 || value.kind == VH_DTYPE_BOOL) {
        // A double holds every 32-bit integer exactly, so the conversion hides no difference.
        AddInput(c, label, static_cast<double>(value.integer));
      } else if (value.kind == VH_CUSTOMDATA_GRADIENT && value.gradient != nullptr) {
        // A gradient is flattened into six numbers per knot, with labels ending like ".knot0.pos".
        // A different number of knots therefore shows as different inputs too.
        int k = 0;
        for (const VhGradientKnot& knot : value.gradient->knots) {
          const std::string at = label + ".knot" + std::to_string(k++) + ".";
          AddInput(c, at + "r", knot.col.x);
          AddInput(c, at + "g", knot.col.y);
          AddInput(c, at + "b", knot.col.z);
          AddInput(c, at + "brightness", knot.brightness);
          AddInput(c, at + "pos", knot.pos);
          AddInput(c, at + "bias", knot.bias);
        }
      }
    }
  }
}

// What InitRender asks of the maths library, asked here of the same one.
void RecordProbes(Host& host, CaseValues& c) {
  // Probes are kept apart from the inputs: a sine that differs between builds must point to
  // SinCos, not to a case read differently. A node without a rotation counts as angle 0.
  int index = 0;
  for (VhNode* node : VaporaNodes(host)) {
    const double angle = node->data.getFloat(kRotation, 0.0);
    const std::string which = "vapora" + std::to_string(index++) + ".rotation";
    c.probes.emplace_back("sin." + which, BitsOf(std::sin(angle)));
    c.probes.emplace_back("cos." + which, BitsOf(std::cos(angle)));
  }
}

// Runs compute twice: as the case is, and with every Vapora node's grading
// power set to 1 (the twin), then puts the grading powers back.
void ComputeWithTwin(Host& host, CaseValues& c,
                     const std::function<std::vector<double>()>& compute) {
  // Recording comes before the twin changes anything, so the inputs hold the case's own grading
  // powers and not the 1.0 set below.
  RecordInputs(host, c);
  RecordProbes(host, c);
  const std::vector<double> values = compute();
  std::vector<std::pair<VhNode*, VhValue>> saved;
  for (VhNode* node : VaporaNodes(host)) {
    const VhValue* power = node->data.find(kGradePower);
    saved.emplace_back(node, power != nullptr ? *power : VhValue());
    node->data.setFloat(kGradePower, 1.0);
  }
  const std::vector<double> twins = compute();
  for (auto& [node, value] : saved) {
    node->data.set(kGradePower, std::move(value));
  }
  // Value i and twin i must describe the same output, since Compare judges them as a pair.
  if (twins.size() != values.size()) {
    throw command::CommandError(c.name + ": the twin gave another number of values");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    c.values.push_back(BitsOf(values[i]));
    c.twins.push_back(BitsOf(twins[i]));
  }
}

// Renders the scene's first material as a square. Channel 0 must hold a shader; alpha is optional.
CaseValues Render(const RenderCase& render, const std::filesystem::path& plugin) {
  Session session(plugin);
  Host& host = session.host();
  command::LiveScene& scene = session.open(render.scene);
  if (scene.materials.empty()) {
    throw command::CommandError(render.name + ": the scene has no material to render");
  }
  VhNode* material = scene.materials.front();
  vh::render::RenderJob job;
  job.document = scene.document;
  job.colour = {host.channelShader(material, 0), 0};
  if (job.colour.shader == nullptr) {
    throw command::CommandError(render.name + ": the colour channel holds no shader");
  }
  // Alpha joins the job only if its channel both holds a shader and is enabled.
  VhNode* alpha = host.channelShader(material, kAlphaChannel);
  if (alpha != nullptr && host.channelEnabled(material, kAlphaChannel)) {
    job.alpha = {alpha, kAlphaChannel};
    job.hasAlpha = true;
  }
  job.width = render.size;
  job.height = render.size;
  job.threads = 2;

  CaseValues c;
  c.name = render.name;
  // Where uses these two to turn an index into a pixel and a channel, so they must match the
  // layout of the pixels: 4 numbers each with alpha, 3 without.
  AddInput(c, "shape.width", job.width);
  AddInput(c, "shape.channels", job.hasAlpha ? 4 : 3);
  ComputeWithTwin(host, c, [&] { return vh::render::Render(*host.tables().shader, job).pixels; });
  return c;
}

// Samples one node at the shared points, three numbers for each. No width is recorded, which makes
// Where speak of points and components.
CaseValues Sample(const SampleCase& sample, const std::vector<Point>& points,
                  const std::filesystem::path& plugin) {
  Session session(plugin);
  Host& host = session.host();
  session.open(sample.scene);
  VhNode* node = command::FindNode(session, "");
  // Settings go in before ComputeWithTwin, so the recorded inputs include them and both runs use
  // them.
  command::ApplySettings(session, node, sample.settings);

  CaseValues c;
  c.name = sample.name;
  AddInput(c, "shape.channels", 3);
  // The points are inputs as well: a coordinate parsed differently by one build is then reported
  // as Inputs, not as an arithmetic fault.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string label = "point" + std::to_string(i) + ".";
    AddInput(c, label + "u", points[i].u);
    AddInput(c, label + "v", points[i].v);
    AddInput(c, label + "w", points[i].w);
  }
  ComputeWithTwin(host, c, [&] {
    // Init and free sit inside the function, so the second run starts afresh after the grading
    // power has been changed.
    VhInitRenderStruct irs = DefaultInitRenderStruct(DocumentOf(node));
    irs.threadCount = 1;
    host.initRender(node, &irs);
    std::vector<double> values;
    for (const Point& p : points) {
      VhChannelData cd = vh::render::MakeChannelData(p.u, p.v, p.w, sample.channel);
      const VhVector colour = host.sample(node, cd);
      values.insert(values.end(), {colour.x, colour.y, colour.z});
    }
    host.freeRender(node);
    return values;
  });
  return c;
}

}  // namespace

// Renders come first, then samples, each in file order. Compare matches by name and does not
// depend on this.
Dump RunCases(const Cases& cases, const std::filesystem::path& plugin, const std::string& build) {
  Dump dump;
  dump.build = build;
  for (const RenderCase& render : cases.renders) {
    dump.cases.push_back(Render(render, plugin));
  }
  for (const SampleCase& sample : cases.samples) {
    dump.cases.push_back(Sample(sample, cases.points, plugin));
  }
  return dump;
}

}  // namespace vh::identity
