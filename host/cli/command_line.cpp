#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace {

// Option values that need reading before they mean anything.
struct RawValues {
  std::string cell;
  std::string colour;
  std::string background;
  std::string format;
  bool dotted = false;
  bool solid = false;
  std::vector<std::string> outputs;  // demo's positional OUTPUT
};

// CLI11's usage lines, as the help leads with them.
class HostFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override {
    static const std::pair<const char*, const char*> kUsages[] = {
        {"qrlhost", "qrlhost VERB [OPTIONS]     (qrlhost --help | --version)"},
        {"apply", "qrlhost apply [OPTIONS] INPUT -o OUTPUT\n       qrlhost apply [OPTIONS] INPUT... -d DIR"},
        {"demo", "qrlhost demo [OPTIONS] OUTPUT"},
        {"options", "qrlhost options [--dir DIR] [--dll PATH]"},
        {"title", "qrlhost title [--dll PATH]"},
        {"help", "qrlhost help [VERB]"},
    };
    for (const auto& usage : kUsages) {
      if (app->get_name() == usage.first) return std::string("Usage: ") + usage.second + "\n";
    }
    return CLI::Formatter::make_usage(app, app->get_name());
  }
};

const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::kApply: return "apply";
    case Verb::kDemo: return "demo";
    case Verb::kOptions: return "options";
    case Verb::kTitle: return "title";
    case Verb::kNone: break;
  }
  return "";
}

Verb VerbNamed(const std::string& name) {
  for (const Verb verb : {Verb::kApply, Verb::kDemo, Verb::kOptions, Verb::kTitle}) {
    if (name == VerbName(verb)) return verb;
  }
  return Verb::kNone;
}

Command UsageError(const std::string& message, Verb verb) {
  Command command;
  command.action = Command::Action::kUsageError;
  command.verb = verb;
  const std::string topic = verb == Verb::kNone ? "" : std::string(" ") + VerbName(verb);
  command.text = "qrlhost: " + message + "\nsee 'qrlhost help" + topic + "'\n";
  return command;
}

Command Print(const std::string& text) {
  Command command;
  command.action = Command::Action::kPrint;
  command.text = text;
  return command;
}

void AddPluginOptions(CLI::App* verb, Command* command, bool withDir) {
  verb->add_option("--dll", command->dll, "the plug-in to load (default: WZ_QRL.dll beside qrlhost.exe)")
      ->type_name("PATH");
  if (withDir) {
    verb->add_option("--dir", command->dir,
                     "the plug-in's settings folder, as the editor passes it (default: qrlhost.exe's folder)")
        ->type_name("DIR");
  }
}

void AddFilterOptions(CLI::App* verb, Command* command, RawValues* raw) {
  FilterRequest& filter = command->filter;
  verb->add_flag("-y,--overwrite", filter.overwrite, "replace an existing output");
  verb->add_option("--cell", raw->cell, "grid spacing in pixels, W or WxH, each 2 to 256")->type_name("W[xH]");
  verb->add_option("--colour,--color", raw->colour, "line colour: #RRGGBB, R,G,B, white or black")
      ->type_name("COLOUR");
  CLI::Option* dotted = verb->add_flag("--dotted", raw->dotted, "dotted lines (every other pixel)");
  CLI::Option* solid = verb->add_flag("--solid", raw->solid, "solid lines");
  dotted->excludes(solid);
  verb->add_option("--settings", filter.settingsFile, "take the grid from this 24-byte settings file (read only)")
      ->type_name("FILE");
  AddPluginOptions(verb, command, true);
  verb->add_option("--format", raw->format, std::string("output format: ") + kFormatNames +
                                                " (default: from the output's extension; with -d, each input's own)")
      ->type_name("FORMAT");
  verb->add_option("--quality", filter.encode.jpegQuality, "JPEG quality (default 95)")
      ->type_name("1..100")
      ->check(CLI::Range(1, 100).description(""));
  verb->add_option("--png-level", filter.encode.pngLevel,
                   "PNG compression, 0 (none, fastest) to 9 (smallest, slowest) (default " +
                       std::to_string(kDefaultPngLevel) + ")")
      ->type_name("0..9")
      ->check(CLI::Range(0, 9).description(""));
  verb->add_flag("-q,--quiet", filter.quiet, "no progress, notes, warnings or summary");
  verb->add_flag("--progress", filter.progress, "show a progress line on stderr");
}

const char kApplyExamples[] =
    "Examples:\n"
    "  qrlhost apply photo.jpg -o gridded.png\n"
    "  qrlhost apply photo.png -o gridded.png --cell 32 --colour white --dotted\n"
    "  qrlhost apply scan.tif -o scan-grid.tif --cell 10x20 --colour 255,0,0 -y\n"
    "  qrlhost apply logo.png -o logo.jpg --background white --quality 90\n"
    "  qrlhost apply photos\\*.jpg -d gridded\n"
    "  qrlhost apply photos -d gridded --format png -j 4\n"
    "\n"
    "Several inputs: each INPUT is a file, a folder (the image files directly in it) or a\n"
    "pattern with * and ?; the outputs go into DIR under the inputs' names, in --format or\n"
    "else each input's own format. A failing input does not stop the others.\n"
    "Settings: the flags, then --settings FILE, then wz_qrl.dat in --dir, then the plug-in's\n"
    "defaults (black, 16 x 16, solid). apply never writes a settings file.\n"
    "Exit status: 0 all written, 1 an input or output failed or was skipped, 2 a usage error.\n";

const char kDemoExamples[] =
    "Examples:\n"
    "  qrlhost demo demo.png\n"
    "  qrlhost demo demo.png --cell 8 --colour #FF8000 -y\n";

const char kOptionsExamples[] =
    "Saves wz_qrl.dat in DIR when the dialog ends with OK; needs a display.\n"
    "Example:\n"
    "  qrlhost options --dir \"C:\\My Editor\"\n";

const char kTopExamples[] =
    "Examples:\n"
    "  qrlhost apply photo.jpg -o gridded.png --cell 32 --colour white\n"
    "  qrlhost demo demo.png\n"
    "  qrlhost options\n"
    "  qrlhost help apply\n";

// Reads the values that CLI11 kept as text; a usage error when one is wrong.
bool Finish(Verb verb, const RawValues& raw, Command* command, Command* error) {
  FilterRequest& filter = command->filter;
  std::string why;
  if (!raw.cell.empty()) {
    CellSize cell{};
    if (!ParseCellSize(raw.cell, &cell, &why)) return *error = UsageError("--cell: " + why, verb), false;
    filter.grid.cell = cell;
  }
  if (!raw.colour.empty()) {
    Rgb colour{};
    if (!ParseColour(raw.colour, &colour, &why)) return *error = UsageError("--colour: " + why, verb), false;
    filter.grid.colour = colour;
  }
  if (raw.dotted) filter.grid.dotted = true;
  if (raw.solid) filter.grid.dotted = false;
  if (!raw.background.empty()) {
    Rgb colour{};
    if (!ParseColour(raw.background, &colour, &why)) return *error = UsageError("--background: " + why, verb), false;
    filter.background = colour;
  }
  if (verb == Verb::kDemo) {
    if (raw.outputs.size() != 1) return *error = UsageError("demo takes one OUTPUT file", verb), false;
    filter.output = raw.outputs[0];
  }
  if (verb == Verb::kApply) {
    if (filter.inputs.empty()) return *error = UsageError("no INPUT given", verb), false;
    if (!filter.output.empty() && !filter.outDir.empty()) {
      return *error = UsageError("-o and -d do not go together: -o names one output file, -d a folder for many", verb),
             false;
    }
    if (!filter.output.empty() && filter.inputs.size() > 1) {
      return *error = UsageError("-o takes one INPUT; for " + std::to_string(filter.inputs.size()) +
                                     " inputs give the output folder with -d DIR",
                                 verb),
             false;
    }
    if (filter.output.empty() && filter.outDir.empty()) {
      return *error = UsageError("no output given: add -o OUTPUT (or -d DIR for several inputs)", verb), false;
    }
  }
  if (!raw.format.empty()) {
    const std::optional<OutputFormat> format = FormatFromName(raw.format);
    if (!format) return *error = UsageError("--format: '" + raw.format + "' is not one of " + kFormatNames, verb), false;
    filter.format = *format;
    filter.formatGiven = true;
  } else if (!filter.outDir.empty()) {
    // Each input's own format, found when the inputs are.
  } else {
    const std::optional<OutputFormat> format = FormatFromFileName(filter.output);
    if (!format) {
      return *error = UsageError("cannot tell the format of '" + filter.output + "': give it one of the extensions " +
                                     kFormatExtensions + " or use --format " + kFormatNames,
                                 verb),
             false;
    }
    filter.format = *format;
  }
  return true;
}

// The program's own help; App::help() would show the chosen verb's instead.
std::string TopHelp(const CLI::App& app) {
  return app.get_formatter()->make_help(&app, "qrlhost", CLI::AppFormatMode::Normal);
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  RawValues raw;
  CLI::App app("Applies the WZ_QRL.dll grid filter to image files, calling the plug-in as its host editor does.",
               "qrlhost");
  app.formatter(std::make_shared<HostFormatter>());
  app.set_version_flag("--version", std::string("qrlhost ") + kHostVersion);
  app.footer(kTopExamples);
  app.require_subcommand(0, 1);

  CLI::App* apply = app.add_subcommand("apply", "filter image files into new files");
  apply->add_option("INPUT", command.filter.inputs,
                    "the images to filter (PNG, JPEG, GIF, BMP, TIFF, ...): files, folders or patterns with * and ?");
  apply->add_option("-o,--output", command.filter.output, "the file to write (one INPUT)")->type_name("OUTPUT");
  apply->add_option("-d,--out-dir", command.filter.outDir, "the folder to write into, under the inputs' names")
      ->type_name("DIR");
  apply->add_option("-j,--jobs", command.filter.jobs,
                    "images decoded and encoded at once (default: the number of processors)")
      ->type_name("N")
      ->check(CLI::Range(1, 256).description(""));
  apply->add_flag("--times", command.filter.times,
                  "after a batch, the time each stage took, summed over the workers");
  AddFilterOptions(apply, &command, &raw);
  apply->add_option("--background", raw.background, "composite onto this colour first (the output has no alpha)")
      ->type_name("COLOUR");
  apply->add_flag("--strip", command.filter.strip, "drop the colour profile and metadata");
  apply->add_option("--max-pixels", command.filter.maxPixels,
                    "refuse larger images, from their header (default 268435456, 16384 x 16384)")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  apply->footer(kApplyExamples);

  CLI::App* demo = app.add_subcommand("demo", "filter the built-in colour gradient into OUTPUT");
  demo->add_option("OUTPUT", raw.outputs, "the file to write");
  AddFilterOptions(demo, &command, &raw);
  demo->footer(kDemoExamples);

  CLI::App* options = app.add_subcommand("options", "open the plug-in's settings dialog");
  AddPluginOptions(options, &command, true);
  options->footer(kOptionsExamples);

  CLI::App* title = app.add_subcommand("title", "print the filter's menu title");
  AddPluginOptions(title, &command, false);

  std::vector<std::string> helpTopics;
  CLI::App* help = app.add_subcommand("help", "show help for qrlhost or one VERB");
  help->add_option("VERB", helpTopics, "apply, demo, options or title");

  const Verb named = arguments.empty() ? Verb::kNone : VerbNamed(arguments[0]);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return Print(chosen.empty() ? TopHelp(app) : chosen[0]->help());
  } catch (const CLI::CallForVersion&) {
    Command version = Print(std::string("qrlhost ") + kHostVersion + "\n");
    version.version = true;
    return version;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    if (named == Verb::kNone && !arguments.empty() && arguments[0].rfind('-', 0) != 0) {
      message = "unknown verb '" + arguments[0] + "'";
    }
    return UsageError(message, named);
  }

  if (help->parsed()) {
    if (helpTopics.empty()) return Print(TopHelp(app));
    const Verb topic = VerbNamed(helpTopics[0]);
    if (helpTopics.size() > 1 || topic == Verb::kNone) {
      return UsageError("no help for '" + helpTopics.back() + "': the verbs are apply, demo, options and title",
                        Verb::kNone);
    }
    return Print(app.get_subcommand(VerbName(topic))->help());
  }
  const std::pair<CLI::App*, Verb> verbs[] = {
      {apply, Verb::kApply}, {demo, Verb::kDemo}, {options, Verb::kOptions}, {title, Verb::kTitle}};
  for (const auto& [sub, verb] : verbs) {
    if (!sub->parsed()) continue;
    command.verb = verb;
    command.action = Command::Action::kRun;
    if (verb == Verb::kApply || verb == Verb::kDemo) {
      Command error;
      if (!Finish(verb, raw, &command, &error)) return error;
    }
    return command;
  }
  return UsageError("no verb given: apply, demo, options, title or help", Verb::kNone);
}
