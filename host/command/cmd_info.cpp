// vapora-host info: what the host loaded and the node type's parameter set,
// read from a node the host created.
#include <cstdio>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/overrides.h"
#include "core/description.h"

namespace vh::command {
namespace {

// Opens no scene: the defaults are read from the data of a freshly created node, so they are what
// a new node really holds.
int RunInfo(const GlobalOptions& global) {
  auto session = OpenSession(global);
  Host& host = session->host();
  std::printf("plug-in       %s\n", session->plugin().library().string().c_str());
  std::printf("module        %s\n", session->plugin().moduleId().c_str());
  std::printf("host version  %d\n", host.tables().hostVersion);
  for (const auto& [id, type] : host.world().shaderTypes) {
    std::printf("node type     %d \"%s\", description %s\n", id, type.name.c_str(),
                type.description.c_str());
  }

  // Only this type is examined further, although the loop above lists each registered one. A null
  // result ends the command with an error before the node is described.
  VhNode* node = host.createShader(kVaporaType);
  if (node == nullptr) {
    throw CommandError("the host could not create a node of type " + std::to_string(kVaporaType));
  }
  EditorView view = host.describe(node);
  std::printf("\nparameters of a new node:\n");
  std::printf("  %-6s %-26s %-9s %s\n", "id", "name", "type", "default");
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      continue;
    }
    // Buttons are labelled as such instead of having a stored value looked up; groups were skipped
    // above.
    const std::string value =
        p.dtype == VH_DTYPE_BUTTON ? "(button)" : FormatValue(node->data.find(p.id));
    std::printf("  %-6d %-26s %-9s %s\n", p.id, p.symbol.c_str(),
                DescriptionTypeName(p.dtype).c_str(), value.c_str());
  }
  // The node was created here and is in no scene, so it is released here, after the loop has read
  // its last value.
  host.freeNode(node);
  return 0;
}

}  // namespace

void AddInfoCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(line, global, "info",
                                     "show the loaded plug-in, its node type and parameter set");
  // This command has no options of its own, so its action needs nothing but the global ones.
  command.examples({"vapora-host info", "vapora-host info --plugin /path/to/plugins/vapora"});
  command.runs([&global] { return RunInfo(global); });
}

}  // namespace vh::command
