// Between a scene file's model and the host's world: building the nodes a
// scene describes, and taking the world's scene back into file form.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "command/session.h"
#include "scene/scene.h"

namespace vh::command {

// What a scene may cost by default (core/node_cost.h counts it): about
// 110,000 Vapora shaders, far beyond any scene made by hand. Rendering one
// takes several times its nodes (the scene recorded in the image is text of
// about 5 KB a shader), so a small machine still has room.
inline constexpr std::uint64_t kDefaultSceneMemoryMiB = 512;

// The nodes made so far cost more than the budget; what was made is freed
// with the host.
class SceneOverBudget : public std::runtime_error {
 public:
  SceneOverBudget() : std::runtime_error("the scene needs more than its memory budget") {}
};

// Creates the scene's document, render settings, materials and shaders. A
// shader's Init writes its defaults first; the file's entries then replace
// them, so a file only needs the entries that differ. Each node's cost is
// counted as it is made, its entries, references and names with it; past
// budget bytes a SceneOverBudget. A CommandError when a node cannot be
// created.
LiveScene BuildScene(Host& host, const vh::scene::Scene& scene,
                     std::uint64_t budget = std::numeric_limits<std::uint64_t>::max());

// The document's render settings, materials and shaders as a scene, with
// every container entry. Nodes the scene has no reference for get a new,
// unique one, which is recorded in live.
vh::scene::Scene CaptureScene(Host& host, LiveScene& live);

}  // namespace vh::command
