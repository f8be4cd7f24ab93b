// What a node costs the memory of a scene, by a fixed count rather than by
// asking the heap, so that a scene's cost is the same number on every
// system, build and thread count, and a scene is refused at the same node
// everywhere. The figures are near what this host takes on a 64-bit system:
//
//   a node                                  256 bytes
//   a material                              512 bytes
//   a plug-in's shader (with its object)   1024 bytes
//   each parameter entry                     64 bytes
//   a text: more                             32 bytes and its length
//   a gradient: more                         96 bytes, 64 a knot, and its
//                                            own settings' entries
//   a layer of a layer shader               128 bytes and its entries
//   a reference or name the scene gives      64 bytes and its length
//                                            (a reference twice: it is
//                                            looked up both ways)
#pragma once

#include <cstdint>
#include <string_view>

#include "core/node.h"

namespace vh {

// The node and its parameter entries; not its layers or children.
std::uint64_t NodeCost(const VhNode& node);
std::uint64_t ContainerCost(const VhContainer& container);
std::uint64_t LayerCost(const VhLayer& layer);
std::uint64_t TextCost(std::string_view text);

}  // namespace vh
