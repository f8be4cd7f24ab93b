// The built plug-in loaded into the stand-in host once per benchmark program
// (a process holds one host), and the nodes the cases sample: each in a
// material of its own, prepared for rendering as the renderer prepares it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/host.h"
#include "core/value.h"
#include "host_abi.h"

namespace bench {

inline constexpr std::int32_t kVaporaType = 1063482;

struct Setting {
  std::int32_t id;
  VhValue value;
};
using Settings = std::vector<Setting>;

// The UV points a 64 x 64 render samples (pixel centres), cycled through by
// every per-sample case so that no case sees one point only.
inline constexpr std::size_t kPointCount = 64 * 64;
const std::vector<VhVector>& RenderPoints();

// A Vapora node, prepared for rendering until the object goes away.
class PreparedNode {
 public:
  // noChild: the node's Init cannot make its noise child.
  explicit PreparedNode(const Settings& settings, bool noChild = false);
  ~PreparedNode();
  PreparedNode(const PreparedNode&) = delete;
  PreparedNode& operator=(const PreparedNode&) = delete;

  VhNode* node() const { return node_; }
  // The node's private noise child as the node prepared it, or NULL.
  VhNode* noiseChild() const { return child_; }

 private:
  VhNode* material_ = nullptr;
  VhNode* node_ = nullptr;
  VhNode* child_ = nullptr;
};

// The program's host; loads the plug-in on first use and exits with one line
// if it cannot.
vh::Host& TheHost();
// The document of the program's scenes, with its render settings.
VhNode* TheDocument();

// One sample through the host's shader table, the renderer's own call, with a
// fresh per-sample record since a shader may write into it.
inline VhVector SampleAt(const VhShaderOps& shaders, const VhNode* node, const VhVector& p,
                         std::int32_t texflag) {
  VhChannelData cd{};
  cd.p = p;
  cd.n = VhVector{0.0, 0.0, 1.0};
  cd.texflag = texflag;
  cd.scale = 1.0;
  VhVector colour{0.0, 0.0, 0.0};
  shaders.sample(const_cast<VhNode*>(node), &cd, &colour);
  return colour;
}

}  // namespace bench
