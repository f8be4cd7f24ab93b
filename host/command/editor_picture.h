// A picture of a node's attribute editor as the host lays it out: the
// node's name, its top groups as tabs, the groups of the open tab one under
// the other, and each parameter's label beside its control (check box,
// number field with slider, drop-down, gradient strip, button), greyed out
// where the node's enabling says so. Labels come from the node's description
// callback, values as the editor shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/session.h"
#include "command/text_label.h"
#include "core/node.h"
#include "imageio/image_buffer.h"

namespace vh::command {

// What the picture shows of one group or parameter, in drawing order, so
// that it can be checked against the editor command's listing.
struct DrawnEntry {
  std::int32_t id = 0;
  bool group = false;
  std::string label;  // the text beside the control, or on the tab, header or button
  std::string value;  // the text in the control; a check box's "on" or "off"; "" for none
  bool greyed = false;
  int top = 0;  // the line's pixel rows in the picture
  int height = 0;
};

struct EditorPicture {
  vh::img::ImageBuffer image;  // RGB doubles
  std::string title;
  std::vector<DrawnEntry> entries;
  int labelColumn = 0;  // in pixels: labels (and buttons) sit left of it, controls right
};

struct EditorFonts {
  const LabelFont& regular;
  const LabelFont& bold;
};

inline constexpr int kMaxEditorScale = 4;

// scale 1 is the editor's size on a screen of 96 pixels an inch; 2 or more
// for print.
EditorPicture DrawEditorPicture(Session& session, VhNode* node, const EditorFonts& fonts,
                                int scale);

}  // namespace vh::command
