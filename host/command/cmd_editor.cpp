// vapora-host editor: the node's attribute editor as the host draws it, with
// every parameter's label (after the node's description callback) and
// whether it is editable (its enabling callback).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "command/commands.h"
#include "command/overrides.h"
#include "command/shown_value.h"
#include "core/description.h"

namespace vh::command {
namespace {

struct EditorOptions {
  NodeOptions node;
  bool json = false;
};

nlohmann::ordered_json JsonValue(const VhValue* value) {
  if (value == nullptr) {
    return nullptr;
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      if (std::isfinite(value->real)) {
        return value->real;
      }
      return FormatDouble(value->real);
    case VH_DTYPE_INT32:
      return value->integer;
    case VH_DTYPE_BOOL:
      return value->integer != 0;
    default:
      return FormatValue(value);
  }
}

// The characters of a UTF-8 text: the columns line up by what a terminal
// shows, and the German labels hold letters of two bytes.
std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The text and the spaces that fill it to width characters.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t count = CharacterCount(text);
  out.append(count < width ? width - count : 0, ' ');
  return out;
}

int RunEditor(const GlobalOptions& global, const EditorOptions& options) {
  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  EditorView view = session->host().describe(node);
  const auto shown = [&session, node](const ParameterView& p) {
    return ShownValue(session->describedParameter(p.id), node->data.find(p.id));
  };
  if (options.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ParameterView& p : view.parameters) {
      if (p.dtype == VH_DTYPE_GROUP) {
        continue;
      }
      out.push_back({{"id", p.id},
                     {"name", p.symbol},
                     {"label", p.label},
                     {"type", DescriptionTypeName(p.dtype)},
                     {"value", JsonValue(node->data.find(p.id))},
                     {"shown", shown(p)},
                     {"enabled", p.enabled}});
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  // Wide enough for the longest label, so that no row slips.
  std::size_t labelWidth = 24;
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
    std::printf("%-6d %-26s %s %-9s %-8s %s\n", p.id, p.symbol.c_str(),
                Padded(p.label, labelWidth).c_str(), DescriptionTypeName(p.dtype).c_str(),
                p.enabled ? "yes" : "no", shown(p).c_str());
  }
  return 0;
}

}  // namespace

void AddEditorCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(
      line, global, "editor",
      "show a node's attribute editor: labels, values as the editor shows them, what is editable");
  auto options = std::make_shared<EditorOptions>();
  AddNodeOptions(command, options->node);
  command.flag("--json", options->json,
               "print one JSON array of {id, name, label, type, value (as stored), shown (as the "
               "editor shows it), enabled}");
  command.examples({"vapora-host editor --set VAPORA_GRADIENT_MODE=1",
                    "vapora-host --language de-DE editor scene.json --node 0/alpha --json"});
  command.runs([&global, options] { return RunEditor(global, *options); });
}

}  // namespace vh::command
