// vapora-host editor: the node's attribute editor as the host draws it, with
// every parameter's label (after the node's description callback) and
// whether it is editable (its enabling callback); as a listing, as JSON, or
// as a picture.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/editor_picture.h"
#include "command/output_target.h"
#include "command/overrides.h"
#include "command/parameter_json.h"
#include "command/shown_value.h"
#include "command/text_label.h"
#include "core/description.h"
#include "imageio/image_io.h"

namespace vh::command {
namespace {

// One set of options for three forms of output: a non-empty picture selects the PNG file,
// otherwise json decides between JSON and the listing. The fields noClobber, scale and font are
// read by WritePicture alone.
struct EditorOptions {
  NodeOptions node;
  bool json = false;
  std::string picture;
  bool noClobber = false;
  int scale = 1;
  std::string font;
};

// The bold face beside a regular one of DejaVu's naming; the regular face
// itself for any other font.
std::filesystem::path BoldFace(const std::filesystem::path& regular) {
  std::filesystem::path bold = regular;
  // The name is put together from stem and extension, in the same directory: DejaVuSans.ttf gives
  // DejaVuSans-Bold.ttf.
  bold.replace_filename(regular.stem().string() + "-Bold" + regular.extension().string());
  // With an error code the lookup does not throw; a path that cannot be examined counts as having
  // no bold face.
  std::error_code ec;
  return std::filesystem::is_regular_file(bold, ec) ? bold : regular;
}

// Checks the options, loads the fonts and opens the output before the session starts, so that a
// bad --scale or a wrong file type is reported without loading the plug-in and the scene first.
int WritePicture(const GlobalOptions& global, const EditorOptions& options) {
  if (options.json) {
    throw CommandError("--picture and --json exclude each other");
  }
  if (options.scale < 1 || options.scale > kMaxEditorScale) {
    throw CommandError("--scale must be 1 to " + std::to_string(kMaxEditorScale));
  }
  const OutputOptions output{options.picture, "", options.noClobber};
  if (ImageOutputFormat(output) != img::ImageFormat::Png) {
    throw CommandError("cannot write '" + options.picture + "': the picture is a .png file");
  }
  const std::filesystem::path regular =
      options.font.empty() ? DefaultLabelFont() : std::filesystem::path(options.font);
  const LabelFont font(regular);
  const LabelFont bold(BoldFace(regular));
  const auto out = OpenOutput(options.picture, options.noClobber, true);

  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  const EditorPicture picture = DrawEditorPicture(*session, node, {font, bold}, options.scale);
  // An empty text means success. Any other text ends the command here, so the line below is
  // printed only for a picture that was written.
  const std::string failure = img::WriteImage(*out, img::ImageFormat::Png, picture.image);
  if (!failure.empty()) {
    throw OutputError(failure);
  }
  // The report must not mix with the picture's bytes when the picture itself goes to standard
  // output, hence ReportStream rather than a plain printf.
  std::fprintf(ReportStream(out.get()), "%s: the attribute editor, %dx%d\n",
               options.picture.c_str(), picture.image.width, picture.image.height);
  return 0;
}

// The label of each group by its id.
std::map<std::int32_t, std::string> GroupLabels(const EditorView& view) {
  // Gathered in a pass of its own, so that a parameter finds its group's label wherever the group
  // stands in the view.
  std::map<std::int32_t, std::string> groups;
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      groups[p.id] = p.label;
    }
  }
  return groups;
}

// The characters of a UTF-8 text: the columns line up by what a terminal
// shows, and the German labels hold letters of two bytes.
std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "ä" is C3 A4, and A4
    // masked with C0 gives 80, so the two bytes count as one character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The text and the spaces that fill it to width characters.
std::string Padded(std::string_view text, std::size_t width) {
  // The width of a printf field counts bytes, so a label with one two-byte letter would come out a
  // column short; the label column is therefore filled here.
  std::string out(text);
  const std::size_t count = CharacterCount(text);
  // The comparison keeps the unsigned subtraction from wrapping round when the text is longer than
  // the width; such a text is returned whole.
  out.append(count < width ? width - count : 0, ' ');
  return out;
}

// A picture takes its own path with its own session. The JSON and the listing share the session,
// node and view prepared here, and both walk the view in its order.
int RunEditor(const GlobalOptions& global, const EditorOptions& options) {
  if (!options.picture.empty()) {
    return WritePicture(global, options);
  }
  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  EditorView view = session->host().describe(node);
  const auto shown = [&session, node](const ParameterView& p) {
    return ShownValue(session->describedParameter(p.id), node->data.find(p.id));
  };
  if (options.json) {
    // The defaults are a new node's.
    Host& host = session->host();
    // Stays null for a node of another type; ParameterJson is then given null in place of each
    // default.
    VhNode* fresh = node->type == kVaporaType ? host.createShader(kVaporaType) : nullptr;
    const std::map<std::int32_t, std::string> groups = GroupLabels(view);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ParameterView& p : view.parameters) {
      if (p.dtype == VH_DTYPE_GROUP) {
        continue;
      }
      // A parameter whose group id matches no group in the view gets an empty group name.
      const auto group = groups.find(p.groupId);
      out.push_back(ParameterJson(p, session->describedParameter(p.id),
                                  group == groups.end() ? "" : group->second,
                                  fresh ? fresh->data.find(p.id) : nullptr, node->data.find(p.id)));
    }
    // Freed only after the loop, which passes pointers into this node's data to ParameterJson.
    if (fresh != nullptr) {
      host.freeNode(fresh);
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  // Wide enough for the longest label, so that no row slips.
  std::size_t labelWidth = 24;
  // Starts from 24 and only grows: a longest label of 30 characters makes the column 30 wide.
  // Group titles are left out, as they are printed on lines of their own.
  for (const ParameterView& p : view.parameters) {
    if (p.dtype != VH_DTYPE_GROUP) {
      labelWidth = std::max(labelWidth, CharacterCount(p.label));
    }
  }
  std::printf("%-6s %-26s %s %-9s %-8s %s\n", "id", "name", Padded("label", labelWidth).c_str(),
              "type", "enabled", "value");
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      std::printf("-- %s\n", p.label.c_str());
      continue;
    }
    // The choices of a drop-down come from the parameter's description, not from the view; without
    // a description or with an empty cycle the row ends after the value.
    const res::DescParam* param = session->describedParameter(p.id);
    const std::string items =
        param != nullptr && !param->cycle.empty() ? "  [" + values::ItemList(*param) + "]" : "";
    std::printf("%-6d %-26s %s %-9s %-8s %s%s\n", p.id, p.symbol.c_str(),
                Padded(p.label, labelWidth).c_str(), DescriptionTypeName(p.dtype).c_str(),
                p.enabled ? "yes" : "no", shown(p).c_str(), items.c_str());
  }
  return 0;
}

}  // namespace

// The options are shared with the callback because the command line fills them after this function
// has returned. The callback holds global by reference, so global must outlive the command line.
void AddEditorCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(
      line, global, "editor",
      "show a node's attribute editor: labels, values as the editor shows them, what is editable");
  auto options = std::make_shared<EditorOptions>();
  AddNodeOptions(command, options->node);
  command.flag("--json", options->json,
               "print one JSON array of {id, name, label, group, type, unit, min, max, sliderMin, "
               "sliderMax, step (in the unit the editor shows), items (of a drop-down: value, "
               "name, label), default (a new node's), value (as stored), shown (as the editor "
               "shows it), enabled}");
  command
      .option("--picture", options->picture,
              "draw the editor as the host lays it out into a PNG file (- for standard output)")
      .valueName("FILE");
  command.flag("-n,--no-clobber", options->noClobber, "never replace an existing picture");
  command
      .option("--scale", options->scale,
              "pixels of the picture per pixel of the editor on a screen: 1 (default) to 4")
      .valueName("N");
  command.option("--font", options->font, "TrueType font of the picture (default: DejaVu Sans)")
      .valueName("FILE");
  command.examples(
      {"vapora-host editor --set VAPORA_GRADIENT_MODE=1",
       "vapora-host --language de-DE editor scene.json --node 0/alpha --json",
       "vapora-host editor --set VAPORA_GRADIENT_MODE=1 --picture editor.png --scale 2"});
  command.runs([&global, options] { return RunEditor(global, *options); });
}

}  // namespace vh::command
