// One full life of a Vapora node in a small scene, as the host drives it:
// made, rendered, shown in the editor, its three buttons pressed, its alpha
// copy rendered, cloned and the clone rendered, then freed with the scene.
// Everything a failing host operation could change is written down, so that a
// run with a fault can be compared with an undisturbed one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/host.h"

namespace faults {

// The steps of the life, in order; the fault sweep tells them apart by the
// host's call counts at the end of each.
enum class Phase {
  Setup,
  Create,
  Render,
  Describe,
  About,
  Help,
  AlphaCopy,
  AlphaRender,
  Clone,
  Teardown
};
inline constexpr int kPhaseCount = 10;
const char* PhaseName(Phase phase);

// Cumulative calls of every fault-switch operation at the end of each phase.
using PhaseCalls = std::array<std::array<std::int64_t, vh::kFaultOpCount>, kPhaseCount>;

struct ParameterSeen {
  std::int32_t id = 0;
  std::string label;
  bool enabled = false;
  bool operator==(const ParameterSeen&) const = default;
};

struct Observation {
  bool created = false;
  std::int32_t initRender = -1;  // -1: not rendered
  std::vector<VhVector> colour;  // the node in the colour channel
  std::optional<std::int32_t> material2004;

  bool described = false;
  std::int32_t descriptionFlags = 0;
  std::vector<ParameterSeen> editor;

  std::vector<std::string> boxTexts;
  std::vector<std::string> openedFiles;

  bool formerAlphaAlive = true;       // the layer shader that held the alpha channel
  std::string alphaShader = "layer";  // "layer", "vapora", "empty" or "other"
  bool alphaEnabled = true;
  std::optional<std::int32_t> material2008;
  std::int32_t alphaInitRender = -1;
  std::vector<VhVector> alphaColour;  // the copy, sampled for the alpha channel

  bool cloneMade = false;
  std::int32_t cloneInitRender = -1;
  std::vector<VhVector> cloneColour;

  std::size_t logLines = 0;
};

// "" when equal, else the fields that differ.
std::string Differences(const Observation& want, const Observation& seen);

// Runs the life once; with calls, records the counts at each phase end.
Observation RunLife(vh::Host& host, PhaseCalls* calls = nullptr);

// Samples of a node prepared on its own, set up as the life's nodes are and
// with one parameter changed as a fault would leave it: for the colour and
// the alpha channel.
struct Reference {
  std::vector<VhVector> colour;
  std::vector<VhVector> alpha;
};
Reference RenderAlone(vh::Host& host, std::int32_t parameter, double value);
std::vector<VhVector> Black();

}  // namespace faults
