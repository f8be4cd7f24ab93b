/*
 * Turns the input bytes into a small document and a Vapora node with fuzzed parameters, then takes
 * the node through render preparation, sampling, the editor and perhaps a button press. One
 * ByteReader drives every choice, so the order of the reads decides what an input means, and a
 * read added in the middle shifts the meaning of all bytes after it. Once the node exists, the
 * first finding is kept while the run goes on to its frees, because the fuzzer's host is shared
 * with the inputs that follow.
 */
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "core/gradient.h"
#include "core/host.h"
#include "core/layer_shader.h"
#include "fuzz_inputs.h"
#include "support/node_callbacks.h"

namespace vfuzz {
namespace {

constexpr std::int32_t kVaporaType = 1063482;
constexpr std::int32_t kGradientMode = 6505;
constexpr std::int32_t kBandValues[] = {1001, 1006, 1011, 1016};

// Every parameter of the node, a few ids it does not know, and the host's
// ids a node of another kind would use.
constexpr std::int32_t kIds[] = {1000, 1001, 1002, 1003,  1004,  1005,  1006, 1007, 1008, 1009,
                                 1010, 1011, 1012, 1013,  1014,  1015,  1016, 1017, 1018, 1019,
                                 1020, 1021, 1022, 1023,  5000,  5001,  5002, 5003, 5004, 5005,
                                 6000, 6001, 6002, 6003,  6004,  6005,  6500, 6501, 6502, 6503,
                                 6504, 6505, 6506, 11001, 11002, 11003, 0,    -1,   8007, 2002};
constexpr std::int32_t kButtons[] = {11001, 11002, 11003};

// Makes 0 to 6 knots, as pick(7) answers 0 to 6. Positions are neither sorted nor held to a range,
// so the node also meets knots out of order, on top of each other or at NaN.
VhGradient FuzzedGradient(ByteReader& in) {
  VhGradient g;
  const int knots = in.pick(7);
  for (int i = 0; i < knots; ++i) {
    VhGradientKnot k{};
    // A braced list is evaluated from left to right, so the three reads fall on the components in
    // a fixed order; plain function arguments would leave that order to the compiler.
    k.col = VhVector{in.real(), in.real(), in.real()};
    k.brightness = in.flag() ? 1.0 : in.real();
    k.pos = in.real();
    k.bias = in.flag() ? 0.5 : in.real();
    k.index = in.int32();
    k.interpolation = in.flag() ? in.pick(4) : in.int32();
    g.knots.push_back(k);
  }
  if (in.flag()) {
    g.settings.setInt32(1002, in.int32());
  }
  return g;
}

VhValue FuzzedValue(ByteReader& in, vh::Host& host) {
  switch (in.pick(8)) {
    case 0:
    case 1:
      return VhValue::Float(in.real());
    case 2:
      return VhValue::Int32(in.int32());
    case 3:
      return VhValue::Bool(in.flag());
    case 4:
      return VhValue::String(in.text(16));
    case 5: {
      // A link to some live node, or to none.
      const auto& nodes = host.world().nodes();
      // With no live node the flag is not read at all, because the test for empty comes first.
      // Otherwise the link goes to the map's first node or to a serial from 0 to 255 that may
      // belong to nothing.
      const std::uint64_t serial =
          nodes.empty() || in.flag() ? in.raw<std::uint8_t>() : nodes.begin()->first;
      return VhValue::Link(serial);
    }
    case 6:
      return VhValue::Gradient(FuzzedGradient(in));
    default:
      return VhValue();  // erases the entry
  }
}

}  // namespace

std::string CheckNodeInput(vh::Host& host, const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  // Taken before the first node is made and compared after the last is freed, so whatever this
  // input creates in between has to be gone again.
  const vh::HostBalance before = vh::HostBalance::Of(host);
  std::string finding;

  VhNode* document = host.createDocument();
  VhNode* settings = host.createRenderSettings(document, in.flag());
  host.container(settings).setInt32(5300, in.flag() ? 0 : in.int32());
  if (in.flag()) {
    host.container(settings).setFloat(6006, in.real());
  }
  // Mostly a standard material; another type has no channels.
  VhNode* material =
      host.createMaterial(document, in.pick(8) == 7 ? 5702 : vh::kTypeStandardMaterial);
  VhNode* node = host.createShader(kVaporaType);
  if (node == nullptr) {
    host.freeNode(document);
    return "a Vapora node could not be made";
  }
  switch (in.pick(4)) {
    case 0:
      host.setChannelShader(material, 0, node);
      break;
    case 1:
      host.setChannelShader(material, 7, node);
      break;
    // The node becomes the second layer, above or beside a noise shader, and is reached through
    // the layer shader instead of directly from the channel.
    case 2: {
      VhNode* layers = host.createShader(vh::kTypeLayerShader);
      host.addShaderLayer(layers, host.createShader(vh::kTypeNoiseShader));
      host.addShaderLayer(layers, node);
      host.setChannelShader(material, 7, layers);
      break;
    }
    default:
      break;  // in no list
  }
  // Runs the node's own callbacks out of their usual turn: freed and made again, made twice, or
  // freed and then used. Case 0 leaves the node as the host made it.
  switch (in.pick(4)) {
    case 1:
      vapora_test::RunFree(node);
      vapora_test::RunInit(node);
      break;
    case 2:
      vapora_test::RunInit(node);
      break;
    case 3:
      vapora_test::RunFree(node);
      break;
    default:
      break;
  }
  const int entries = in.pick(32);
  for (int i = 0; i < entries; ++i) {
    const std::int32_t id =
        in.flag() ? kIds[in.pick(static_cast<int>(std::size(kIds)))] : in.int32();
    host.container(node).set(id, FuzzedValue(in, host));
  }

  // Prepares once or twice with a single freeRender after the samples, so a second preparation
  // meets what the first left behind.
  const int renders = 1 + in.pick(2);
  for (int r = 0; r < renders; ++r) {
    if (host.initRender(node) != 0 && finding.empty()) {
      finding = "InitRender did not answer OK";
    }
  }
  const int samples = in.pick(12);
  for (int i = 0; i < samples; ++i) {
    const VhVector p{in.real(), in.real(), in.flag() ? 0.0 : in.real()};
    const std::int32_t channel = in.pick(16);
    VhChannelData first = vh::Host::channelData(p.x, p.y, p.z, channel);
    // Copied before the first call, so both samples start from equal data whatever the first call
    // does to its own.
    VhChannelData second = first;
    const VhVector a = host.sample(node, first);
    const VhVector b = host.sample(node, second);
    // Compares bits, not values: two NaNs with the same bits agree, which == would deny, and 0.0
    // against -0.0 counts as a difference.
    if (std::memcmp(&a, &b, sizeof a) != 0 && finding.empty()) {
      finding = "one point sampled twice gave two colours";
    }
  }
  host.freeRender(node);

  const vh::EditorView view = host.describe(node);
  // Mode 0 makes the expected label of the four band values "Color Offset", and any other number
  // makes it "Brightness", out of range ones included.
  const bool bands = host.container(node).getInt32(kGradientMode) == 0;
  for (const vh::ParameterView& p : view.parameters) {
    for (const std::int32_t id : kBandValues) {
      if (p.id == id && p.label != (bands ? "Color Offset" : "Brightness") && finding.empty()) {
        finding = "band value " + std::to_string(id) + " labelled '" + p.label + "'";
      }
    }
  }
  host.describeParameter(node, kIds[in.pick(static_cast<int>(std::size(kIds)))]);
  if (in.flag()) {
    host.pressButton(node, kButtons[in.pick(3)]);
  }

  host.freeNode(document);
  // What no list took (the node, or its layer shader, where the material has
  // no channels) is the caller's to free.
  std::vector<VhNode*> loose;
  for (const auto& [serial, n] : host.world().nodes()) {
    if (n->parent == nullptr && n->kind != vh::NodeKind::NoiseShader) {
      loose.push_back(n);
    }
  }
  // The frees wait until the walk over the world's map is done, as removing nodes during it could
  // upset the iteration.
  for (VhNode* n : loose) {
    host.freeNode(n);
  }
  if (vh::HostBalance::Of(host) != before && finding.empty()) {
    finding = "the node's life did not give back everything the host handed out";
  }
  return finding;
}

}  // namespace vfuzz
