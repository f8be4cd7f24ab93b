// vapora-host sweep: a contact sheet. One parameter (or two, as a grid) is
// stepped over a range on a node of a scene; each step is rendered into a
// labelled cell of one image.
#include <cstdio>
#include <memory>

#include "command/command_error.h"
#include "command/commands.h"
#include "command/frame_fit.h"
#include "command/image_output.h"
#include "command/image_provenance.h"
#include "command/output_target.h"
#include "command/overrides.h"
#include "command/progress.h"
#include "command/sweep_axis.h"
#include "command/sweep_cells.h"
#include "command/sweep_sheet.h"
#include "command/text_label.h"
#include "command/wording.h"
#include "core/node.h"
#include "core/scene_ops.h"
#include "imageio/image_io.h"
#include "render/render_job.h"
#include "scene/cli_values.h"

namespace vh::command {
namespace {

// Bound to the parser in AddSweepCommand and read-only in RunSweep.
struct SweepOptions {
  NodeOptions node;
  // One entry per --vary in the order given: the first is stepped across, the second down.
  std::vector<std::string> vary;
  OutputOptions output;
  ImageOutputOptions image;
  std::string cell = "128";
  int columns = 0;
  int channel = 0;
  int threads = 0;
  std::string title;
  // Tells an empty --title, which means no title, from a missing one, which means the editor's
  // labels. The string alone is empty in both cases.
  bool titleGiven = false;
  std::string font;
  bool quiet = false;
  bool verbose = false;
  bool frameAspect = false;
};

// The editor's label of a parameter; a label that several parameters share
// (each band's "Width") gets its group's label in front.
std::string EditorLabel(Host& host, VhNode* node, std::int32_t id) {
  const EditorView view = host.describe(node);
  // Points into view.parameters, so it is valid only as long as view lives; the labels are
  // therefore returned as copies.
  const ParameterView* wanted = nullptr;
  int sharing = 0;
  for (const ParameterView& p : view.parameters) {
    // Groups are skipped, since only a real parameter's label is wanted here.
    if (p.id == id && p.dtype != VH_DTYPE_GROUP) {
      wanted = &p;
    }
  }
  // A parameter the editor does not show still gets a title: its number as text.
  if (wanted == nullptr) {
    return std::to_string(id);
  }
  // A second pass is needed because the group and the label to compare with are known only once
  // the parameter has been found.
  const ParameterView* group = nullptr;
  for (const ParameterView& p : view.parameters) {
    if (p.dtype == VH_DTYPE_GROUP) {
      if (p.id == wanted->groupId) {
        group = &p;
      }
    } else if (p.label == wanted->label) {
      // The wanted parameter counts itself, so a unique label ends at 1 and a shared one at 2 or
      // more.
      ++sharing;
    }
  }
  // A shared label outside every group stays as it is, as there is nothing to put in front.
  if (sharing > 1 && group != nullptr) {
    return group->label + ": " + wanted->label;
  }
  return wanted->label;
}

// Checks the options, opens the output, prepares the scene and its axes, plans the sheet, then
// renders all cells in one pass and writes the sheet. Errors are thrown; 0 means the image was
// written.
int RunSweep(const GlobalOptions& global, const SweepOptions& options) {
  const bool quiet = CommandQuiet(global, options.quiet);
  PhaseProgress progress(quiet, options.verbose || global.verbose);
  if (options.vary.empty() || options.vary.size() > 2) {
    throw CommandError("give --vary once (a strip) or twice (a grid)");
  }
  std::string error;
  auto cell = vh::cli::ParseImageSize(options.cell, error);
  if (!cell) {
    throw CommandError("--cell " + options.cell + ": " + error);
  }
  const int threads = CommandThreads(global, options.threads);
  if (threads < 0 || threads > 1024) {
    throw CommandError("--threads must be 0 (every core) to 1024");
  }
  if (options.channel < 0 || options.channel > 15) {
    throw CommandError("--channel must be 0 to 15");
  }
  if (options.columns < 0) {
    throw CommandError("--columns must be 0 (one row) or more");
  }
  // A grid's width is fixed by the first parameter, because wrapping it elsewhere would break the
  // link between a column and its value.
  if (options.columns > 0 && options.vary.size() == 2) {
    throw CommandError("--columns applies to a strip; a grid has one column per value");
  }
  // 0 (every core) is counted where the threads start.
  vh::img::WriteOptions write = MakeWriteOptions(options.image, threads);
  const ImagePlan plan = PlanImageOutput(options.output, write, &options.image);
  // Before the work: a file that cannot be written fails now, not after it.
  const auto out = OpenOutput(options.output.name, options.output.noClobber, true);

  auto session = OpenSession(global);
  // The overrides are applied once here, so every cell starts from them and changes only the
  // stepped parameters.
  VhNode* node = PrepareNode(*session, options.node);
  if (node->type != kVaporaType) {
    throw CommandError("the node is no Vapora node");
  }
  std::vector<SweepAxis> axes;
  for (const std::string& text : options.vary) {
    axes.push_back(ParseSweepAxis(*session, text, options.node.settings));
  }
  // Compares the ids and not the texts, so the same parameter named in two ways is refused too. In
  // a grid one step would otherwise overwrite the other.
  if (axes.size() == 2 && axes[0].id == axes[1].id) {
    throw CommandError("--vary: the two parameters must differ");
  }
  // The scene before any cell's step, and the steps.
  std::vector<std::string> steps;
  // Collects the options that shaped the sheet, in command line form, for the records in the
  // image: a strip adds "--vary" and its text, a grid adds two such pairs.
  for (const std::string& text : options.vary) {
    steps.insert(steps.end(), {"--vary", text});
  }
  if (options.channel != 0) {
    steps.insert(steps.end(), {"--channel", std::to_string(options.channel)});
  }
  // Read before any cell is changed; giveValues goes back to this value for each cell.
  const double squareOffsetU = node->data.getFloat(kOffsetUId);
  // Both sources of a conflicting value are checked, the fixed settings and the stepped axes,
  // before the fit is used on any cell.
  if (options.frameAspect) {
    for (const std::string& setting : options.node.settings) {
      RefuseAspectSetTwice(SettingParameter(*session, setting), "--set " + setting);
    }
    for (const SweepAxis& axis : axes) {
      RefuseAspectSetTwice(axis.id, "--vary " + axis.name);
    }
    steps.push_back("--frame-aspect");
  }
  write.records = ImageRecords(*session, OverrideWords(options.node, steps));

  Host& host = session->host();
  // The node may belong to no material; that and an empty channel end in the same error, before
  // anything is rendered.
  VhNode* material = OwnerMaterial(node);
  VhNode* shader = material ? host.channelShader(material, options.channel) : nullptr;
  if (shader == nullptr) {
    throw CommandError("channel " + std::to_string(options.channel) +
                       " of the node's material holds no shader");
  }

  // A strip counts as a grid with one row, so the code below needs no separate case: 5 values by 3
  // give 15 cells, 5 values alone give 5.
  const std::size_t across = axes[0].values.size();
  const std::size_t down = axes.size() == 2 ? axes[1].values.size() : 1;
  // The columns of the sheet differ from across only for a wrapped strip: 7 values with --columns
  // 3 give 3 columns while across stays 7.
  const int columns = axes.size() == 2      ? static_cast<int>(across)
                      : options.columns > 0 ? options.columns
                                            : static_cast<int>(across);
  const std::string title = options.titleGiven ? options.title
                            : axes.size() == 1
                                ? EditorLabel(host, node, axes[0].id)
                                : EditorLabel(host, node, axes[0].id) + " (across) \u00D7 " +
                                      EditorLabel(host, node, axes[1].id) + " (down)";
  // Loaded ahead of the layout, because PlanSheet needs the font along with the title.
  const LabelFont font(options.font.empty() ? DefaultLabelFont()
                                            : std::filesystem::path(options.font));
  const SheetGeometry sheet = PlanSheet(static_cast<int>(across * down), columns, cell->width,
                                        cell->height, title, font, axes.size() == 2);

  // Built row by row, so that a label's index equals its cell's number: with 4 across, label 6
  // belongs to row 1, column 2. Changing this order means changing giveValues as well.
  std::vector<std::string> labels;
  for (std::size_t row = 0; row < down; ++row) {
    const std::string rowLabel = axes.size() == 2 ? ", " + AxisValueLabel(axes[1], row) : "";
    for (std::size_t column = 0; column < across; ++column) {
      labels.push_back(AxisValueLabel(axes[0], column) + rowLabel);
    }
  }
  // Owns the image that both the cells and the labels are drawn into, in the sample type the file
  // will have.
  ContactSheet contactSheet(sheet, plan.storage);
  const int cells = static_cast<int>(across * down);
  // Cell k is row k / across of the second parameter and column k % across
  // of the first; the frame's shift goes on the cell's own Offset U (the
  // scene's, or a step's).
  const auto giveValues = [&](VhNode* cellNode, int k) {
    // With 4 across, cell 7 is row 1, column 3. The division uses the number of values and not the
    // sheet's columns, so in a wrapped strip the row stays 0 and the column runs through all
    // values.
    const auto row = static_cast<std::size_t>(k) / across;
    const auto column = static_cast<std::size_t>(k) % across;
    // Puts the unshifted value back first, so that the fit below cannot build on a shift already
    // on the node. It must come before the steps, or it would undo an axis that steps Offset U.
    if (options.frameAspect) {
      cellNode->data.setFloat(kOffsetUId, squareOffsetU);
    }
    if (axes.size() == 2) {
      ApplyAxisValue(cellNode, axes[1], row);
    }
    ApplyAxisValue(cellNode, axes[0], column);
    // Comes last because it reads Offset U after the steps: with 0.1 in the scene and a step to
    // 0.3, the shift is added to 0.3.
    if (options.frameAspect) {
      FitNodeToFrame(cellNode, cellNode->data.getFloat(kOffsetUId), cell->width, cell->height);
    }
  };
  // giveValues refers to local variables such as axes, cell and squareOffsetU, so these must stay
  // alive and unchanged until RenderPictures has returned.
  SweepCells sweepCells(host, node, options.channel, cells, contactSheet, giveValues);
  // The size is that of one cell and not of the sheet, as each cell is a picture of its own.
  vh::render::PassSetup setup;
  setup.document = session->scene().document;
  setup.width = cell->width;
  setup.height = cell->height;
  setup.threads = threads;
  vh::render::RenderObserver observer;
  observer.samplingBegins = [&progress] { progress.begin("sampling"); };
  // The labels are drawn by this thread while the workers sample the cells.
  observer.whileSampling = [&] { contactSheet.drawSurround(font, labels); };
  if (progress.shown()) {
    observer.progress = [&progress](int done, int total) {
      progress.update(static_cast<double>(done) / total);
    };
  }
  // No statistics are asked for, since this command prints no timings and the encoder keeps the
  // thread setting made at the top. The sheet is complete only when this returns, as cells and
  // labels are both drawn during the call.
  vh::render::RenderPictures(*host.tables().shader, setup, sweepCells, nullptr, &observer);

  const vh::img::ImageBuffer& image = contactSheet.image();
  progress.begin("writing");
  if (progress.shown()) {
    write.progress = [&progress](double done) { progress.update(done); };
  }
  // The result is empty on success and otherwise the message for the user.
  const std::string failure = vh::img::WriteImage(*out, plan.format, image, write);
  if (!failure.empty()) {
    throw OutputError(failure);
  }
  // Must precede the report, which reads the total time and the phases.
  progress.end();
  if (!quiet) {
    std::fprintf(ReportStream(out.get()), "%s: %s of %dx%d in %s, %dx%d, %.3f s (%s)\n",
                 OutputName(options.output.name).c_str(), Counted(cells, "cell").c_str(),
                 cell->width, cell->height, Counted(sheet.columns, "column").c_str(), sheet.width,
                 sheet.height, progress.totalSeconds(), progress.phaseList().c_str());
  }
  return 0;
}

}  // namespace

void AddSweepCommand(CommandLine& line, GlobalOptions& global) {
  Subcommand command = AddSubcommand(
      line, global, "sweep",
      "render a contact sheet: one parameter (or two, as a grid) stepped over a range");
  // The bindings, the title callback and the run callback all use these options after this
  // function has returned, so they share ownership.
  auto options = std::make_shared<SweepOptions>();
  AddNodeOptions(command, options->node);
  command
      .option("--vary", options->vary,
              "the parameter to step, once for a strip, twice for a grid (the first across, "
              "the second down): NAME=FROM:TO:COUNT, a list NAME=V1,V2,..., or a Bool's or "
              "drop-down's NAME alone for each of its values; values read as --set reads them")
      .valueName("NAME=VALUES")
      .required(
          "sweep needs --vary NAME=FROM:TO:COUNT (or NAME=V1,V2,..., or NAME alone for a "
          "Bool or a drop-down): once for a strip, twice for a grid")
      .repeatable()
      .namedValue(true);
  AddOutputOptions(command, options->output, OutputKind::Image,
                   "image file: .png or .exr; - for standard output")
      .required("sweep needs -o FILE: an image file (.png or .exr), or - for standard output");
  command.option("--cell", options->cell, "size of each picture: W or WxH (default 128)")
      .valueName("SIZE");
  command
      .option("--columns", options->columns,
              "wrap a strip after this many cells (default 0: one row)")
      .valueName("N");
  AddChannelOption(command, options->channel);
  AddThreadsOption(command, options->threads);
  AddImageOutputOptions(command, options->image);
  // The callback runs whenever the option is given, even with an empty text, and that is how
  // RunSweep learns that no title is wanted.
  command
      .option("--title", options->title,
              "text above the cells (default: the editor's labels; empty: none)")
      .valueName("TEXT")
      .each([options](const std::string&) { options->titleGiven = true; });
  command.flag("--frame-aspect", options->frameAspect, kFrameAspectHelp);
  command.option("--font", options->font, "TrueType font for the labels (default: DejaVu Sans)")
      .valueName("FILE");
  AddQuietFlag(command, options->quiet);
  AddVerboseFlag(command, options->verbose);
  command.examples(
      {"vapora-host sweep --vary VAPORA_NOISE_STRENGTH=0:1:5 -o sheet.png",
       "vapora-host sweep --vary Scale=0.5,1,2,4 --vary Rotation=0:90:3 -o grid.png",
       "vapora-host sweep --vary 'Gradient Mode' --vary VAPORA_BAND3_ENABLE -o modes.png"});
  command.runs([&global, options] { return RunSweep(global, *options); });
}

}  // namespace vh::command
