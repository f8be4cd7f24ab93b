/*
 * Draws a node's editor with one tab open and lists what was drawn. DrawEditorPicture() sorts the
 * groups into tabs and depths, collects the rows of the open tab, and measures their labels to fix
 * the label column and the picture's size before the canvas is made. Painter then draws row by row
 * in unscaled units, with y moving down by the same row heights that were added up for the
 * picture. The entries returned are in pixels, that is, units times scale.
 */
#include "command/editor_picture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "command/editor_canvas.h"
#include "command/shown_value.h"
#include "core/description.h"
#include "core/gradient.h"
#include "values/parameter_values.h"

namespace vh::command {
namespace {

// The host's dark interface.
constexpr TextColour kBackground{0.200, 0.200, 0.200};
constexpr TextColour kTitleBar{0.150, 0.150, 0.150};
constexpr TextColour kTabBar{0.170, 0.170, 0.170};
constexpr TextColour kActiveTab{0.270, 0.270, 0.270};
constexpr TextColour kGroupBar{0.245, 0.245, 0.245};
constexpr TextColour kNestedGroupBar{0.225, 0.225, 0.225};
constexpr TextColour kSeparator{0.140, 0.140, 0.140};
constexpr TextColour kText{0.860, 0.860, 0.860};
constexpr TextColour kDimText{0.430, 0.430, 0.430};
constexpr TextColour kLeader{0.360, 0.360, 0.360};
constexpr TextColour kField{0.125, 0.125, 0.125};
constexpr TextColour kDimField{0.175, 0.175, 0.175};
constexpr TextColour kFieldEdge{0.095, 0.095, 0.095};
constexpr TextColour kSliderFill{0.380, 0.470, 0.640};
constexpr TextColour kDimSliderFill{0.290, 0.290, 0.290};
constexpr TextColour kButton{0.300, 0.300, 0.300};
constexpr TextColour kDimButton{0.235, 0.235, 0.235};

constexpr int kTextPixels = 11;
constexpr int kTitlePixels = 12;
constexpr int kMargin = 8;
constexpr int kIndent = 10;
constexpr int kTitleHeight = 26;
constexpr int kTabHeight = 22;
constexpr int kGroupHeight = 20;
constexpr int kRowHeight = 18;
constexpr int kGradientHeight = 36;
constexpr int kButtonHeight = 24;
constexpr int kFieldWidth = 76;
constexpr int kControlWidth = 236;
constexpr int kShortestLabelColumn = 150;

enum class Control { Group, Check, Number, Slider, Cycle, Gradient, Button, Plain };

// One row of the open tab. Both pointers are borrowed: view points into the EditorView of
// DrawEditorPicture(), which must outlive the rows. param may be null, and the helpers below then
// act as if it had no attributes.
struct Line {
  const ParameterView* view = nullptr;
  const res::DescParam* param = nullptr;
  int depth = 1;  // the tab's own groups are depth 1
  Control control = Control::Plain;
  int height = kRowHeight;
};

std::string Attribute(const res::DescParam* param, const char* name) {
  if (param == nullptr) {
    return {};
  }
  const auto found = param->attributes.find(name);
  return found == param->attributes.end() ? std::string() : found->second;
}

// The data type decides first and the description refines it: a float is a slider only with
// CUSTOMGUI REALSLIDER, an integer a cycle only when it has cycle entries. Without a description
// both become number fields.
Control ControlOf(const ParameterView& p, const res::DescParam* param) {
  switch (p.dtype) {
    case VH_DTYPE_GROUP:
      return Control::Group;
    case VH_DTYPE_BOOL:
      return Control::Check;
    case VH_DTYPE_FLOAT:
      return Attribute(param, "CUSTOMGUI") == "REALSLIDER" ? Control::Slider : Control::Number;
    case VH_DTYPE_INT32:
      return param != nullptr && !param->cycle.empty() ? Control::Cycle : Control::Number;
    case VH_CUSTOMDATA_GRADIENT:
      return Control::Gradient;
    case VH_DTYPE_BUTTON:
      return Control::Button;
    default:
      return Control::Plain;
  }
}

// These heights add up to the picture's height and move y while painting. Painter centres its
// controls with the same constants, so a new height needs a change in both.
int HeightOf(Control control) {
  switch (control) {
    case Control::Group:
      return kGroupHeight;
    case Control::Gradient:
      return kGradientHeight;
    case Control::Button:
      return kButtonHeight;
    default:
      return kRowHeight;
  }
}

// Where the slider's knob sits: the shown value between the slider's ends.
double SliderShare(const res::DescParam* param, double value) {
  if (param == nullptr) {
    return 0.0;
  }
  const auto low = values::NumericAttribute(*param, "MINSLIDER");
  const auto high = values::NumericAttribute(*param, "MAXSLIDER");
  const double shown = values::ShownNumber(*param, value);
  // The slider's ends are compared with the shown number, not the stored value. With ends 0 and
  // 200, a shown 50 gives 0.25 and a shown 250 is clamped to 1. Written as !(high > low), the test
  // turns away equal ends, which would divide by zero, as well as NaN.
  if (!low || !high || !(*high > *low) || !std::isfinite(shown)) {
    return 0.0;
  }
  return std::clamp((shown - *low) / (*high - *low), 0.0, 1.0);
}

class Painter {
 public:
  Painter(EditorCanvas& canvas, const EditorFonts& fonts, int labelColumn, int width)
      : canvas_(canvas), fonts_(fonts), labelColumn_(labelColumn), width_(width) {}

  void group(int y, const Line& line, const std::string& label) {
    const int indent = (line.depth - 1) * kIndent;
    canvas_.fill(0, y, width_, kGroupHeight, line.depth > 1 ? kNestedGroupBar : kGroupBar);
    canvas_.fill(0, y + kGroupHeight - 1, width_, 1, kSeparator);
    const double cx = kMargin + indent + 3.5;
    const double cy = y + kGroupHeight / 2.0;
    canvas_.triangle({cx - 3.5, cy - 2.0}, {cx + 3.5, cy - 2.0}, {cx, cy + 2.5}, kText);
    canvas_.text(fonts_.bold, kMargin + indent + 12, Baseline(y, kGroupHeight), label, kTextPixels,
                 kText);
  }

  // The label and its dotted leader up to the control column.
  void label(int y, const Line& line, const std::string& text, bool greyed) {
    // DrawEditorPicture() uses the same formula to size the label column; if the two part ways,
    // long labels run into the controls.
    const int x = kMargin + 12 + (line.depth - 1) * kIndent;
    canvas_.text(fonts_.regular, x, Baseline(y, line.height), text, kTextPixels,
                 greyed ? kDimText : kText);
    const int end = x + Units(fonts_.regular.measure(text, kTextPixels * canvas_.scale()));
    const int dotY = Baseline(y, line.height) - 1;
    // A label that sets the column's width leaves 16 units before it, which makes room for two
    // dots, at 4 and 7 units after the text.
    for (int dot = end + 4; dot < labelColumn_ - 6; dot += 3) {
      canvas_.fill(dot, dotY, 1, 1, kLeader);
    }
  }

  void check(int y, bool on, bool greyed) {
    const int x = labelColumn_;
    const int top = y + (kRowHeight - 13) / 2;
    canvas_.fill(x, top, 13, 13, greyed ? kDimField : kField);
    canvas_.frame(x, top, 13, 13, kFieldEdge);
    if (on) {
      const TextColour ink = greyed ? kDimText : kText;
      canvas_.line({x + 3.0, top + 6.5}, {x + 5.5, top + 9.5}, 1.6, ink);
      canvas_.line({x + 5.5, top + 9.5}, {x + 10.0, top + 3.5}, 1.6, ink);
    }
  }

  // A number field with the editor's up and down arrows.
  void field(int y, int width, const std::string& text, bool greyed) {
    const int x = labelColumn_;
    const int top = y + 2;
    const int height = kRowHeight - 4;
    canvas_.fill(x, top, width, height, greyed ? kDimField : kField);
    canvas_.frame(x, top, width, height, kFieldEdge);
    const TextColour ink = greyed ? kDimText : kText;
    canvas_.text(fonts_.regular, x + 5, Baseline(y, kRowHeight), text, kTextPixels, ink);
    const double ax = x + width - 7.0;
    const double mid = top + height / 2.0;
    canvas_.triangle({ax - 3.0, mid - 1.0}, {ax + 3.0, mid - 1.0}, {ax, mid - 4.5}, ink);
    canvas_.triangle({ax - 3.0, mid + 1.0}, {ax + 3.0, mid + 1.0}, {ax, mid + 4.5}, ink);
  }

  void slider(int y, double share, bool greyed) {
    const int x = labelColumn_ + kFieldWidth + 8;
    const int width = width_ - kMargin - x;
    const int top = y + kRowHeight / 2 - 2;
    canvas_.fill(x, top, width, 4, kField);
    const int filled = static_cast<int>(std::lround(share * width));
    canvas_.fill(x, top, filled, 4, greyed ? kDimSliderFill : kSliderFill);
    // The knob is 6 units wide and centred on the end of the fill, but kept on the track. The
    // track is 236 - 76 - 8 = 152 units: share 0.25 fills 38 and puts the knob at 35, share 1
    // would put it at 149 and is held at 146.
    const int knob = std::clamp(x + filled - 3, x, x + width - 6);
    canvas_.fill(knob, y + 3, 6, kRowHeight - 6, greyed ? kDimText : kText);
  }

  void cycle(int y, const std::string& text, bool greyed) {
    const int x = labelColumn_;
    const int width = kControlWidth - 40;
    const int top = y + 2;
    canvas_.fill(x, top, width, kRowHeight - 4, greyed ? kDimField : kButton);
    canvas_.frame(x, top, width, kRowHeight - 4, kFieldEdge);
    const TextColour ink = greyed ? kDimText : kText;
    canvas_.text(fonts_.regular, x + 6, Baseline(y, kRowHeight), text, kTextPixels, ink);
    const double ax = x + width - 9.0;
    const double mid = y + kRowHeight / 2.0;
    canvas_.triangle({ax - 3.5, mid - 2.0}, {ax + 3.5, mid - 2.0}, {ax, mid + 2.5}, ink);
  }

  void gradient(int y, const VhGradient* gradient, bool greyed) {
    // Inset so that the end knots' markers stay inside the picture.
    const int x = labelColumn_ + 5;
    const int width = width_ - kMargin - 5 - x;
    const int top = y + 4;
    const int height = 18;
    const auto data = gradient ? MakeGradientRenderData(*gradient) : nullptr;
    const int s = canvas_.scale();
    auto& image = canvas_.image();
    // This loop runs over pixels rather than units, so at a larger scale the ramp gets finer
    // instead of blockier. Each column is sampled at its middle, from just above 0 to just below
    // 1.
    for (int px = x * s; px < (x + width) * s; ++px) {
      VhVector colour{0.0, 0.0, 0.0};
      GradientColourAt(data.get(), (px - x * s + 0.5) / (width * s), colour);
      const double rgb[3] = {colour.x, colour.y, colour.z};
      for (int py = top * s; py < (top + height) * s; ++py) {
        for (int c = 0; c < 3; ++c) {
          const double v = std::clamp(rgb[c], 0.0, 1.0);
          image.set(px, py, c, greyed ? v * 0.4 + 0.12 : v);
        }
      }
    }
    canvas_.frame(x, top, width, height, kFieldEdge);
    if (gradient == nullptr) {
      return;
    }
    for (const VhGradientKnot& knot : gradient->knots) {
      const double kx = x + std::clamp(knot.pos, 0.0, 1.0) * width;
      const double ky = top + height + 1.0;
      const TextColour c{std::clamp(knot.col.x, 0.0, 1.0), std::clamp(knot.col.y, 0.0, 1.0),
                         std::clamp(knot.col.z, 0.0, 1.0)};
      // Each marker points up at the ramp: a light triangle, then a smaller one in the knot's
      // colour on top, which leaves a light rim. Its foot is at y + 31, within the row's 36 units.
      canvas_.triangle({kx, ky}, {kx - 5.0, ky + 8.0}, {kx + 5.0, ky + 8.0}, kText);
      canvas_.triangle({kx, ky + 2.5}, {kx - 3.0, ky + 7.0}, {kx + 3.0, ky + 7.0}, c);
    }
  }

  void button(int y, int width, const std::string& text, bool greyed) {
    const int x = kMargin + 12;
    const int top = y + 3;
    const int height = kButtonHeight - 6;
    canvas_.fill(x, top, width, height, greyed ? kDimButton : kButton);
    canvas_.frame(x, top, width, height, kFieldEdge);
    // The caller makes the buttons at least 32 units wider than the widest label, so at least 16
    // units stay free on each side.
    const int textWidth = Units(fonts_.regular.measure(text, kTextPixels * canvas_.scale()));
    canvas_.text(fonts_.regular, x + (width - textWidth) / 2, Baseline(y, kButtonHeight), text,
                 kTextPixels, greyed ? kDimText : kText);
  }

  void plain(int y, const std::string& text, bool greyed) {
    canvas_.text(fonts_.regular, labelColumn_, Baseline(y, kRowHeight), text, kTextPixels,
                 greyed ? kDimText : kText);
  }

  // Puts the baseline 4 units below the middle of the row, so 13 below the top of an 18 unit row.
  static int Baseline(int top, int height) { return top + height / 2 + 4; }
  // Rounds up so that text does not measure short: 15 pixels at scale 2 are 8 units.
  int Units(int pixels) const { return (pixels + canvas_.scale() - 1) / canvas_.scale(); }

 private:
  EditorCanvas& canvas_;
  const EditorFonts& fonts_;
  int labelColumn_;
  int width_;
};

}  // namespace

EditorPicture DrawEditorPicture(Session& session, VhNode* node, const EditorFonts& fonts,
                                int scale) {
  // tabs and lines keep pointers into this view's parameters, so it has to stay alive and
  // unchanged until the last row is painted.
  const EditorView view = session.host().describe(node);
  const auto shown = [&session, node](const ParameterView& p) {
    return ShownValue(session.describedParameter(p.id), node->data.find(p.id));
  };

  // The depth of every group, 0 for the tabs, and the tab each belongs to.
  std::map<std::int32_t, int> depth;
  std::map<std::int32_t, std::int32_t> tabOf;
  std::vector<const ParameterView*> tabs;
  for (const ParameterView& p : view.parameters) {
    if (p.dtype != VH_DTYPE_GROUP) {
      continue;
    }
    const auto parent = depth.find(p.groupId);
    // This relies on a group being listed after its parent. A group at the top, or one whose
    // parent has not been seen yet, becomes a tab.
    if (p.groupId == 0 || parent == depth.end()) {
      depth[p.id] = 0;
      tabOf[p.id] = p.id;
      tabs.push_back(&p);
    } else {
      depth[p.id] = parent->second + 1;
      tabOf[p.id] = tabOf[p.groupId];
    }
  }
  // The open tab is the first that holds parameters, as the host opens it.
  std::int32_t openTab = tabs.empty() ? 0 : tabs.back()->id;
  for (const ParameterView& p : view.parameters) {
    // The order of the parameters decides, not that of the tabs. If no parameter belongs to a
    // known group, the last tab stays open, and with no tabs openTab is 0.
    if (p.dtype != VH_DTYPE_GROUP && tabOf.count(p.groupId) != 0) {
      openTab = tabOf[p.groupId];
      break;
    }
  }

  std::vector<Line> lines;
  for (const ParameterView& p : view.parameters) {
    const bool isGroup = p.dtype == VH_DTYPE_GROUP;
    const std::int32_t group = isGroup ? p.id : p.groupId;
    // A group is looked up by its own id, a parameter by its group's. One whose group is unknown
    // passes this test, so it is drawn whichever tab is open.
    if (tabOf.count(group) != 0 && tabOf[group] != openTab) {
      continue;
    }
    if (isGroup && depth[p.id] == 0) {
      continue;  // a tab
    }
    Line line;
    line.view = &p;
    line.param = session.describedParameter(p.id);
    // A parameter takes the depth of its group. Depth 0 is raised to 1, so a parameter directly in
    // the tab starts at 20 units, like one in a first-level group; in a second-level group it
    // starts at 30.
    line.depth = std::max(depth.count(group) != 0 ? depth[group] : 1, 1);
    line.control = ControlOf(p, line.param);
    line.height = HeightOf(line.control);
    lines.push_back(line);
  }

  const int px = kTextPixels * scale;
  const auto units = [scale](int pixels) { return (pixels + scale - 1) / scale; };
  int labelColumn = kShortestLabelColumn;
  int buttonWidth = 120;
  for (const Line& line : lines) {
    const int x = kMargin + 12 + (line.depth - 1) * kIndent;
    const int text = units(fonts.regular.measure(line.view->label, px));
    // A button's label lies inside the button and a group's title runs across the row, so neither
    // widens the label column. For the others, a label of 140 units at depth 1 asks for 20 + 140 +
    // 16 = 176.
    if (line.control == Control::Button) {
      buttonWidth = std::max(buttonWidth, text + 32);
    } else if (line.control != Control::Group) {
      labelColumn = std::max(labelColumn, x + text + 16);
    }
  }
  const int width = labelColumn + kControlWidth + kMargin;
  // kMargin is the space left under the last row; the rest has to match how far y moves below.
  int height = kTitleHeight + kTabHeight + kMargin;
  for (const Line& line : lines) {
    height += line.height;
  }

  EditorPicture picture;
  const res::Description* description = session.vaporaDescription();
  picture.title = description != nullptr ? description->label : std::string();
  EditorCanvas canvas(width, height, scale, kBackground);
  Painter paint(canvas, fonts, labelColumn, width);

  canvas.fill(0, 0, width, kTitleHeight, kTitleBar);
  canvas.text(fonts.bold, kMargin + 2, Painter::Baseline(0, kTitleHeight), picture.title,
              kTitlePixels, kText);
  int y = kTitleHeight;
  canvas.fill(0, y, width, kTabHeight, kTabBar);
  int tabX = kMargin;
  for (const ParameterView* tab : tabs) {
    const int tabWidth = units(fonts.regular.measure(tab->label, px)) + 20;
    const bool open = tab->id == openTab;
    if (open) {
      canvas.fill(tabX, y + 3, tabWidth, kTabHeight - 3, kActiveTab);
    }
    canvas.text(fonts.regular, tabX + 10, Painter::Baseline(y + 1, kTabHeight), tab->label,
                kTextPixels, open ? kText : kDimText);
    // Closed tabs are listed too; they share the one bar, so y and the height are the same for
    // each.
    picture.entries.push_back(
        {tab->id, true, tab->label, "", false, y * scale, kTabHeight * scale});
    tabX += tabWidth + 2;
  }
  y += kTabHeight;

  for (const Line& line : lines) {
    const ParameterView& p = *line.view;
    const bool greyed = !p.enabled;
    DrawnEntry entry{
        p.id, line.control == Control::Group, p.label, "", greyed, y * scale, line.height * scale};
    // Null when the node holds nothing for this parameter. The box is then drawn unchecked, the
    // slider gets 0.0 and the gradient null.
    const VhValue* value = node->data.find(p.id);
    switch (line.control) {
      case Control::Group:
        // Group titles are painted the same whether enabled or not, so the entry does not call
        // them greyed.
        entry.greyed = false;
        paint.group(y, line, p.label);
        break;
      case Control::Check:
        entry.value = shown(p);
        paint.label(y, line, p.label, greyed);
        paint.check(y, value != nullptr && value->integer != 0, greyed);
        break;
      case Control::Number:
        entry.value = shown(p);
        paint.label(y, line, p.label, greyed);
        paint.field(y, kFieldWidth, entry.value, greyed);
        break;
      case Control::Slider:
        entry.value = shown(p);
        paint.label(y, line, p.label, greyed);
        paint.field(y, kFieldWidth, entry.value, greyed);
        paint.slider(y, SliderShare(line.param, value != nullptr ? value->real : 0.0), greyed);
        break;
      case Control::Cycle:
        entry.value = shown(p);
        paint.label(y, line, p.label, greyed);
        paint.cycle(y, entry.value, greyed);
        break;
      case Control::Gradient:
        paint.label(y, line, p.label, greyed);
        paint.gradient(y, value != nullptr ? value->gradient.get() : nullptr, greyed);
        break;
      case Control::Button:
        paint.button(y, buttonWidth, p.label, greyed);
        break;
      case Control::Plain:
        entry.value = shown(p);
        paint.label(y, line, p.label, greyed);
        paint.plain(y, entry.value, greyed);
        break;
    }
    picture.entries.push_back(std::move(entry));
    y += line.height;
  }
  picture.labelColumn = labelColumn * scale;
  // Moves the pixels out of the canvas, so nothing may be painted after this.
  picture.image = std::move(canvas.image());
  return picture;
}

}  // namespace vh::command
