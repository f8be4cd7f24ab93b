// vapora-host info: what the host loaded and the node type's parameter set,
// read from a node the host created.
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/overrides.h"
#include "command/parameter_json.h"
#include "core/description.h"

namespace vh::command {
namespace {

// Prints the whole report as one object; ordered_json keeps the keys in the order they are written
// here. The node stays the caller's and must be alive throughout, since the values are read from
// it.
int PrintJson(Session& session, const EditorView& view, VhNode* node) {
  Host& host = session.host();
  nlohmann::ordered_json types = nlohmann::ordered_json::array();
  for (const auto& [id, type] : host.world().shaderTypes) {
    types.push_back({{"id", id}, {"name", type.name}, {"description", type.description}});
  }
  // Filled during the same walk that uses it: a group entry supplies its label to the parameters
  // that come after it.
  std::map<std::int32_t, std::string> groups;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::array();
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      groups[p.id] = p.label;
      continue;
    }
    // The caller passes a newly created node, so its stored value is also the default, and the
    // same pointer serves as both arguments below.
    const VhValue* value = node->data.find(p.id);
    // The count test comes first because operator[] would add an empty entry for an unknown group
    // id.
    parameters.push_back(ParameterJson(p, session.describedParameter(p.id),
                                       groups.count(p.groupId) ? groups[p.groupId] : "", value,
                                       value));
  }
  const nlohmann::ordered_json out = {{"plugin", session.plugin().library().string()},
                                      {"module", session.plugin().moduleId()},
                                      {"version", session.plugin().version()},
                                      {"hostVersion", host.tables().hostVersion},
                                      {"nodeTypes", types},
                                      {"parameters", parameters}};
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

// Creates a node just to read the parameter set and defaults from it; no scene node is looked up.
// Both forms of output free that node once they have read its values.
int RunInfo(const GlobalOptions& global, bool json) {
  auto session = OpenSession(global);
  Host& host = session->host();
  VhNode* node = host.createShader(kVaporaType);
  if (node == nullptr) {
    throw CommandError("the host could not create a node of type " + std::to_string(kVaporaType));
  }
  const EditorView view = host.describe(node);
  if (json) {
    // The exit code is kept in a variable so that the node can be freed after PrintJson has
    // finished with it.
    const int code = PrintJson(*session, view, node);
    host.freeNode(node);
    return code;
  }
  std::printf("plug-in       %s\n", session->plugin().library().string().c_str());
  std::printf("module        %s\n", session->plugin().moduleId().c_str());
  std::printf("host version  %d\n", host.tables().hostVersion);
  for (const auto& [id, type] : host.world().shaderTypes) {
    std::printf("node type     %d \"%s\", description %s\n", id, type.name.c_str(),
                type.description.c_str());
  }
  std::printf("\nparameters of a new node:\n");
  std::printf("  %-6s %-26s %-9s %s\n", "id", "name", "type", "default");
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      continue;
    }
    // A button is shown by a fixed word instead of a stored value.
    const std::string value =
        p.dtype == VH_DTYPE_BUTTON ? "(button)" : FormatValue(node->data.find(p.id));
    std::printf("  %-6d %-26s %-9s %s\n", p.id, p.symbol.c_str(),
                DescriptionTypeName(p.dtype).c_str(), value.c_str());
  }
  // Has to follow the loop, which reads the defaults out of this node's data.
  host.freeNode(node);
  return 0;
}

}  // namespace

// The flag is a shared bool: parsing sets it after this function has returned, and the callback
// reads it when the command runs.
void AddInfoCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(line, global, "info",
                                     "show the loaded plug-in, its node type and parameter set");
  auto json = std::make_shared<bool>(false);
  command.flag("--json", *json,
               "print one JSON object: plugin, module, version, hostVersion, nodeTypes, and "
               "parameters as editor --json gives them, for a new node");
  command.examples({"vapora-host info", "vapora-host info --json",
                    "vapora-host info --plugin /path/to/plugins/vapora"});
  command.runs([&global, json] { return RunInfo(global, *json); });
}

}  // namespace vh::command
