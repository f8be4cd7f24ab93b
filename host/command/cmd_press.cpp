// vapora-host press: presses one of the node's buttons (the host's
// description command) and reports what happened: message boxes, files the
// system was asked to open, where the alpha channel's shader now sits.
#include <cstdio>
#include <memory>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/node_path.h"
#include "command/output_target.h"
#include "command/parameter_names.h"
#include "command/wording.h"
#include "core/description.h"
#include "core/scene_ops.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

// What the command line fills in for one press. An empty output name means that the scene is not
// saved.
struct PressOptions {
  std::string button;
  NodeOptions node;
  OutputOptions output;
};

// Turns a name, editor label or id into a parameter id, then checks its description: an id that
// has none, or whose kind is not a button, is an input mistake and throws before anything is
// pressed.
std::int32_t ButtonId(Session& session, const std::string& text) {
  const std::int32_t id = ResolveParameter(session, text, ParameterUse::Button);
  const res::DescParam* param = session.describedParameter(id);
  if (param == nullptr || param->kind != res::ParamKind::Button) {
    throw CommandError("'" + text + "' is not a button of the Vapora node");
  }
  return id;
}

// "Copy to Alpha Channel (VAPORA_BUTTON_ALPHA_COPY)" as the editor labels
// it; an input error when the editor greys it out, as the host's editor then
// takes no press.
std::string ButtonLabel(Host& host, VhNode* node, std::int32_t id, const std::string& given) {
  for (const ParameterView& p : host.describe(node).parameters) {
    if (p.id != id) {
      continue;
    }
    const std::string label = p.label + " (" + p.symbol + ")";
    // This check is what stops the press, since RunPress asks for the label before it calls
    // pressButton.
    if (!p.enabled) {
      throw InputError("press " + given + ": " + label +
                       " is greyed out in this node's editor; nothing was pressed");
    }
    return label;
  }
  // A button that the view does not list is reported as the user typed it, and the press goes
  // ahead.
  return given;
}

// The host's message box style in words: its buttons (the low four bits)
// and its icon (the next four), e.g. 48 "OK, exclamation icon".
std::string MessageBoxStyle(std::int32_t style) {
  static const char* const kButtons[] = {
      "OK", "OK, Cancel", "Abort, Retry, Ignore", "Yes, No, Cancel", "Yes, No", "Retry, Cancel"};
  static const char* const kIcons[] = {"", ", stop icon", ", question icon", ", exclamation icon",
                                       ", information icon"};
  // For example 52 is 0x34: the low four bits give 4, "Yes, No", and the next four give 3, the
  // exclamation icon.
  const int buttons = style & 0xF;
  const int icon = (style >> 4) & 0xF;
  // Keeps both indexes inside their tables; a style with other bits set, which includes negative
  // numbers, is shown as its number.
  if (buttons > 5 || icon > 4 || (style & ~0xFF) != 0) {
    return "style " + std::to_string(style);
  }
  return std::string(kButtons[buttons]) + kIcons[icon];
}

// Notes the state before the press, presses, and reports the difference: new message boxes, newly
// opened files, the alpha channel and whether the scene changed. The steps before the press must
// stay before it, or there is nothing to compare with.
int RunPress(const GlobalOptions& global, const PressOptions& options) {
  std::unique_ptr<platform::OutputFile> out;
  // Opened before the session, so that an output that cannot be opened ends the command before any
  // work is done.
  if (!options.output.name.empty()) {
    CheckSceneOutput(options.output);
    out = OpenOutput(options.output.name, options.output.noClobber, false);
  }
  std::FILE* report = ReportStream(out.get());
  auto session = OpenSession(global);
  VhNode* node = PrepareNode(*session, options.node);
  Host& host = session->host();
  const std::int32_t button = ButtonId(*session, options.button);
  if (node->type != kVaporaType) {
    throw CommandError("the node is no Vapora node");
  }

  // May be null, in which case the alpha channel is left out of the report.
  VhNode* material = OwnerMaterial(node);
  VhNode* alphaBefore = material ? host.channelShader(material, kAlphaChannel) : nullptr;
  // The host's lists may already hold entries from loading and preparing; only those past these
  // counts are reported, so 2 before and 3 after prints one box.
  const std::size_t boxes = host.messageBoxes().size();
  const std::size_t opened = host.openedFiles().size();

  // Throws for a greyed-out button, and gives the label as it stood before the press could change
  // it.
  const std::string label = ButtonLabel(host, node, button, options.button);
  const vh::scene::Scene before = session->capture();
  // A false answer is not an error: it is noted in the report, and the command still ends with 0.
  const bool answer = host.pressButton(node, button);
  std::fprintf(report, "pressed %s%s\n", label.c_str(),
               answer ? "" : "; the node did not handle it");

  const auto allBoxes = host.messageBoxes();
  for (std::size_t i = boxes; i < allBoxes.size(); ++i) {
    std::fprintf(report, "message box (%s):\n%s\n", MessageBoxStyle(allBoxes[i].style).c_str(),
                 allBoxes[i].text.c_str());
  }
  const auto allOpened = host.openedFiles();
  for (std::size_t i = opened; i < allOpened.size(); ++i) {
    std::fprintf(report, "asked the system to open: %s\n", allOpened[i].c_str());
  }
  if (material != nullptr) {
    VhNode* alphaAfter = host.channelShader(material, kAlphaChannel);
    // A different pointer means that a shader was put in, replaced or taken out. The second test
    // also reports a former shader that is no longer alive; the old pointer is only handed to
    // isAlive, not followed.
    if (alphaAfter != alphaBefore || (alphaBefore != nullptr && !host.isAlive(alphaBefore))) {
      // Name the new node now, so the report and a saved scene agree.
      session->capture();
      // An emptied channel prints "empty" and "-"; a node without a reference also gets "-" as its
      // name.
      std::fprintf(report, "alpha channel: %s, node %s, channel %s\n",
                   alphaAfter ? DescribeLocation(*session, alphaAfter).c_str() : "empty",
                   alphaAfter && session->scene().references.reference(alphaAfter)
                       ? session->scene().references.reference(alphaAfter)->c_str()
                       : "-",
                   host.channelEnabled(material, kAlphaChannel) ? "on" : "off");
    }
  }
  // Without an output name the scene is captured again and compared with the one from before the
  // press, so the hint about -o appears only when something changed.
  if (out != nullptr) {
    session->save(*out);
    std::fprintf(report, "saved the scene to %s\n", OutputName(options.output.name).c_str());
  } else if (!(session->capture() == before)) {
    std::fprintf(report, "the change is not saved: give -o FILE to save the scene\n");
  }
  return 0;
}

}  // namespace

// The callback shares ownership of the options, which are filled in after this function returns,
// and refers to global, which must still exist when the command runs.
void AddPressCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command =
      AddSubcommand(line, global, "press", "press a button of a node and report what happened");
  auto options = std::make_shared<PressOptions>();
  command
      .option("button", options->button,
              "button name, editor label or id, e.g. VAPORA_BUTTON_ABOUT or About")
      .valueName("BUTTON")
      .required(
          "press needs a button: its name, editor label or id, e.g. VAPORA_BUTTON_ABOUT or "
          "About; see vapora-host press --help");
  AddNodeOptions(command, options->node);
  AddOutputOptions(command, options->output, OutputKind::Scene,
                   "save the scene afterwards; - for standard output");
  command.examples({"vapora-host press VAPORA_BUTTON_ABOUT",
                    "vapora-host press VAPORA_BUTTON_ALPHA_COPY -o with-alpha.json"});
  command.runs([&global, options] { return RunPress(global, *options); });
}

}  // namespace vh::command
