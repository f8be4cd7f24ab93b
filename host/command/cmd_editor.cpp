// vapora-host editor: the node's attribute editor as the host draws it, with
// every parameter's label (after the node's description callback) and
// whether it is editable (its enabling callback).
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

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

// Gives numbers and booleans their own JSON types and the remaining kinds the text of FormatValue.
// A parameter without a stored value becomes null.
nlohmann::ordered_json JsonValue(const VhValue* value) {
  if (value == nullptr) {
    return nullptr;
  }
  switch (value->kind) {
    case VH_DTYPE_FLOAT:
      if (std::isfinite(value->real)) {
        return value->real;
      }
      // JSON has no infinity or NaN, and the library would write them as null, which here already
      // means that no value is stored. They go out as text instead.
      return FormatDouble(value->real);
    case VH_DTYPE_INT32:
      return value->integer;
    case VH_DTYPE_BOOL:
      return value->integer != 0;
    default:
      return FormatValue(value);
  }
}

int RunEditor(const GlobalOptions& global, const EditorOptions& options) {
  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  // Described after PrepareNode has applied the overrides, so the labels and enabled states
  // reflect --set and --gradient.
  EditorView view = session->host().describe(node);
  // Shared by both output forms, so the JSON "shown" field and the table's value column agree.
  const auto shown = [&session, node](const ParameterView& p) {
    return ShownValue(session->describedParameter(p.id), node->data.find(p.id));
  };
  if (options.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ParameterView& p : view.parameters) {
      // A group holds no value: the JSON array leaves it out, while the table prints it as a
      // heading over the parameters that follow.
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
  std::printf("%-6s %-26s %-24s %-9s %-8s %s\n", "id", "name", "label", "type", "enabled", "value");
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      std::printf("-- %s\n", p.label.c_str());
      continue;
    }
    // The strings made by DescriptionTypeName and shown are temporaries; they last until printf
    // returns, which is long enough for their c_str pointers.
    std::printf("%-6d %-26s %-24s %-9s %-8s %s\n", p.id, p.symbol.c_str(), p.label.c_str(),
                DescriptionTypeName(p.dtype).c_str(), p.enabled ? "yes" : "no", shown(p).c_str());
  }
  return 0;
}

}  // namespace

void AddEditorCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(
      line, global, "editor",
      "show a node's attribute editor: labels, values as the editor shows them, what is editable");
  // Parsing fills this struct after this function has returned. The action's copy of the shared
  // pointer keeps it alive until then, while global is only referenced and belongs to the caller.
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
