// --frame-aspect of render and sweep: the node stretched for the frame, so
// that a round pattern stays round and centred on a frame of any shape. The
// node computes as ever; the option only sets its parameters, exactly as
// --set with the values of frame_fit.cpp would:
//
//   Aspect Mode   Custom (1)
//   Aspect Ratio  W / H                 (16:9: 1.7777777777777777)
//   Offset U      U + (W / H × 0.5 − 0.5)  (16:9 from 0: 0.38888888888888884)
//
// The stretch multiplies u about u = 0, so the centre would move to
// u = (0.5 + Offset U) / (W / H); the shift brings it back, and an Offset U
// already set keeps its meaning, in units of the frame's height.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"

namespace vh::command {

inline constexpr std::int32_t kAspectModeId = 6002;
inline constexpr std::int32_t kAspectId = 6003;
inline constexpr std::int32_t kOffsetUId = 1021;

// Width over height, the Aspect Ratio of a frame.
double FrameAspect(int width, int height);
// Offset U for a frame, from the Offset U the pattern has on a square one.
double FrameOffsetU(double squareOffsetU, int width, int height);

// Sets the three parameters on a Vapora node.
void FitNodeToFrame(VhNode* node, double squareOffsetU, int width, int height);

// A CommandError when the parameters the option sets are also set by id:
// one of them would silently lose.
void RefuseAspectSetTwice(std::int32_t id, const std::string& how);

// The --frame-aspect option's help, with the 16:9 recipe.
inline constexpr const char* kFrameAspectHelp =
    "stretch the node for the frame so that a round pattern stays round and centred: Aspect "
    "Mode Custom, Aspect Ratio W/H, Offset U + (W/H x 0.5 - 0.5); for 16:9 the same as --set "
    "VAPORA_ASPECT_MODE=1 --set VAPORA_ASPECT=1.7777777777777777 --set "
    "VAPORA_OFFSET_U=0.38888888888888884";

}  // namespace vh::command
