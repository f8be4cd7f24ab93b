// vapora-host editor: the node's attribute editor as the host draws it, with
// every parameter's label (after the node's description callback) and
// whether it is editable (its enabling callback).
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "command/commands.h"
#include "command/overrides.h"
#include "command/parameter_json.h"
#include "command/shown_value.h"
#include "core/description.h"

namespace vh::command {
namespace {

struct EditorOptions {
  NodeOptions node;
  bool json = false;
};

// The label of each group by its id.
std::map<std::int32_t, std::string> GroupLabels(const EditorView& view) {
  std::map<std::int32_t, std::string> groups;
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      groups[p.id] = p.label;
    }
  }
  return groups;
}

int RunEditor(const GlobalOptions& global, const EditorOptions& options) {
  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  EditorView view = session->host().describe(node);
  const auto shown = [&session, node](const ParameterView& p) {
    return ShownValue(session->describedParameter(p.id), node->data.find(p.id));
  };
  if (options.json) {
    // The defaults are a new node's.
    Host& host = session->host();
    VhNode* fresh = node->type == kVaporaType ? host.createShader(kVaporaType) : nullptr;
    const std::map<std::int32_t, std::string> groups = GroupLabels(view);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ParameterView& p : view.parameters) {
      if (p.dtype == VH_DTYPE_GROUP) {
        continue;
      }
      const auto group = groups.find(p.groupId);
      out.push_back(ParameterJson(p, session->describedParameter(p.id),
                                  group == groups.end() ? "" : group->second,
                                  fresh ? fresh->data.find(p.id) : nullptr, node->data.find(p.id)));
    }
    if (fresh != nullptr) {
      host.freeNode(fresh);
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
    const res::DescParam* param = session->describedParameter(p.id);
    const std::string items =
        param != nullptr && !param->cycle.empty() ? "  [" + values::ItemList(*param) + "]" : "";
    std::printf("%-6d %-26s %-24s %-9s %-8s %s%s\n", p.id, p.symbol.c_str(), p.label.c_str(),
                DescriptionTypeName(p.dtype).c_str(), p.enabled ? "yes" : "no", shown(p).c_str(),
                items.c_str());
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
               "print one JSON array of {id, name, label, group, type, unit, min, max, sliderMin, "
               "sliderMax, step (in the unit the editor shows), items (of a drop-down: value, "
               "name, label), default (a new node's), value (as stored), shown (as the editor "
               "shows it), enabled}");
  command.examples({"vapora-host editor --set VAPORA_GRADIENT_MODE=1",
                    "vapora-host --language de-DE editor scene.json --node 0/alpha --json"});
  command.runs([&global, options] { return RunEditor(global, *options); });
}

}  // namespace vh::command
