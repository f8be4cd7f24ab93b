/*
 * Computes the three parameter values that --frame-aspect stands for, sets them on a node, and
 * refuses rival settings.
 */
#include "command/frame_fit.h"

#include "command/command_error.h"
#include "core/node.h"

namespace vh::command {

namespace {
constexpr std::int32_t kAspectModeCustom = 1;
}  // namespace

// The casts come before the division, since whole numbers would turn 1920 / 1080 into 1.
double FrameAspect(int width, int height) {
  return static_cast<double>(width) / static_cast<double>(height);
}

// A square frame adds 0; 1080 by 1920 adds 0.5625 × 0.5 − 0.5 = −0.21875.
double FrameOffsetU(double squareOffsetU, int width, int height) {
  return squareOffsetU + (FrameAspect(width, height) * 0.5 - 0.5);
}

void FitNodeToFrame(VhNode* node, double squareOffsetU, int width, int height) {
  node->data.setInt32(kAspectModeId, kAspectModeCustom);
  node->data.setFloat(kAspectId, FrameAspect(width, height));
  node->data.setFloat(kOffsetUId, FrameOffsetU(squareOffsetU, width, height));
}

void RefuseAspectSetTwice(std::int32_t id, const std::string& how) {
  if (id == kAspectModeId || id == kAspectId) {
    throw CommandError(how +
                       ": --frame-aspect sets Aspect Mode and Aspect Ratio for the frame; "
                       "give one or the other");
  }
}

}  // namespace vh::command
