// Between a scene file's model and the host's world: building the nodes a
// scene describes, and taking the world's scene back into file form.
#pragma once

#include <string>

#include "command/session.h"
#include "scene/scene.h"

namespace vh::command {

// Creates the scene's document, render settings, materials and shaders. A
// shader's Init writes its defaults first; the file's entries then replace
// them, so a file only needs the entries that differ. A CommandError when a
// node cannot be created.
LiveScene BuildScene(Host& host, const vh::scene::Scene& scene);

// The document's render settings, materials and shaders as a scene, with
// every container entry. Nodes the scene has no reference for get a new,
// unique one, which is recorded in live.
vh::scene::Scene CaptureScene(Host& host, LiveScene& live);

}  // namespace vh::command
