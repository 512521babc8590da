/*
 * Turns an argument list into one Command: a verb to run, text to print, or a usage error.
 * ParseCommandLine declares the verbs on a CLI11 app whose options write either straight into the
 * Command or, where the text still needs reading, into RawValues. After the parse, left-over
 * arguments are reported first; then Chosen picks the verb, and for apply and demo Finish reads
 * the raw text and checks which options go together. Helpers that can fail return false with a
 * reason or a ready error Command. The options refer to the Command and the RawValues, so both
 * must stay in place until the parse ends.
 */
#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "host/cli/shard_option.h"

namespace {

// Option values that need reading before they mean anything.
struct RawValues {
  // Empty text stands for an option not given; Finish and its helpers then leave the request's
  // field as it was.
  std::string cell;
  std::string colour;
  std::string background;
  std::string format;
  std::string subsampling;
  // Zero is free to mean this because the option's validator accepts 1 to 100 only.
  int quality = 0;  // 0: not given
  // Two flags rather than one, so that three cases stay apart: with neither, Finish leaves the
  // grid's dotted setting untouched; with both, it refuses.
  bool dotted = false;
  bool solid = false;
  // A vector takes however many names are typed, so that none or two of them reach Finish, which
  // refuses them in its own words.
  std::vector<std::string> outputs;  // demo's positional OUTPUT
  std::string shard;
};

// CLI11's usage lines, as the help leads with them.
class HostFormatter : public CLI::Formatter {
 public:
  // The row is found by the app's own name, so the name CLI11 passes in is ignored. The first row
  // is for the program itself, whose app is named qrlhost. A verb without a row gets CLI11's
  // generic usage line, so a new verb needs one here.
  std::string make_usage(const CLI::App* app, std::string) const override {
    static const std::pair<const char*, const char*> kUsages[] = {
        {"qrlhost", "qrlhost VERB [OPTIONS]     (qrlhost --help | --version)"},
        {"apply", "qrlhost apply [OPTIONS] INPUT -o OUTPUT\n       qrlhost apply [OPTIONS] INPUT... -d DIR"},
        {"demo", "qrlhost demo [OPTIONS] OUTPUT"},
        {"options", "qrlhost options [--dir DIR] [--dll PATH]"},
        {"title", "qrlhost title [--dll PATH]"},
        {"install-sendto", "qrlhost install-sendto"},
        {"uninstall-sendto", "qrlhost uninstall-sendto"},
        {"help", "qrlhost help [VERB]"},
    };
    for (const auto& usage : kUsages) {
      if (app->get_name() == usage.first) return std::string("Usage: ") + usage.second + "\n";
    }
    return CLI::Formatter::make_usage(app, app->get_name());
  }

  // An option's value by its kind alone (`--cell W[xH]`): none of CLI11's
  // "TEXT ...", "REQUIRED", "Excludes:" or defaults; the descriptions say
  // what matters in words.
  std::string make_option_opts(const CLI::Option* option) const override {
    // A type size of 0 marks a flag, which has no value to show; a positional is shown by its name
    // alone.
    if (option->get_positional() || option->get_type_size() == 0) return "";
    return " " + option->get_type_name();
  }
};

// The kinds of value the options take, by the name the help shows for it.
// `run` turns the values of the kinds that name files or folders into
// Windows paths, a folder's ending in a slash (see OptionKinds); an option
// whose kind is in none of the lists is reported by the listing as
// unclassified, which a test refuses.
constexpr const char* kFileKinds[] = {"FILE", "PATH", "OUTPUT"};
constexpr const char* kFolderKinds[] = {"DIR"};
// OptionKinds compares whole strings, so an entry must be spelled exactly as in the option's
// type_name call: "1..100" does not cover "0..100", which has an entry of its own.
constexpr const char* kPlainKinds[] = {"N",   "W[xH]",       "COLOUR", "FORMAT", "1..100",
                                       "0..9", "444|422|420", "TEXT",   "SUFFIX", "K/N",
                                       "0..100"};

// A decimal number from `low` to `high` written with digits only: no sign, no
// white space, no "0x", no exponent. Anything else is refused in words the
// usage message then shows after the option's name.
CLI::Validator WholeNumber(uint64_t low, uint64_t high) {
  // Worked out once and captured by value, as the validator runs during the parse, long after this
  // function has returned.
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  // CLI11 appends a validator's description to the option's type name. The empty one given last
  // keeps that name as written, which the help prints and OptionKinds compares.
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        // Refusing everything but digits here is what lets the loop below subtract '0' without
        // further checks.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
          return "'" + text + "' is not a whole number from " + range;
        }
        uint64_t value = 0;
        for (const char c : text) {
          const uint64_t digit = static_cast<uint64_t>(c - '0');
          // This is value * 10 + digit > high, rearranged so that nothing overflows even when high
          // is UINT64_MAX. With high 100, the last digit of "101" finds value 10 above (100 - 1) /
          // 10 = 9 and is refused, while that of "100" finds 10 equal to (100 - 0) / 10 and
          // passes. The digit is compared first because high - digit would wrap around if it were
          // larger.
          if (digit > high || value > (high - digit) / 10) return text + " is outside " + range;
          value = value * 10 + digit;
        }
        // The lower bound can be judged only after the last digit, as "12" passes through 1 on its
        // way.
        if (value < low) return text + " is outside " + range;
        // To CLI11 an empty string means that the value is accepted; other text becomes the error.
        return "";
      },
      "");
}

// The names must equal those given to add_subcommand: Chosen hands them to get_subcommand, which
// throws for a name it does not know.
const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::kApply: return "apply";
    case Verb::kDemo: return "demo";
    case Verb::kOptions: return "options";
    case Verb::kTitle: return "title";
    case Verb::kInstallSendTo: return "install-sendto";
    case Verb::kUninstallSendTo: return "uninstall-sendto";
    case Verb::kNone: break;
  }
  return "";
}

// VerbNamed, LeftOverError and Chosen all go through this list. A verb missing from it would still
// be parsed but end as "no verb given". There is no entry for help, which is not a Verb and is
// handled by name where it matters.
constexpr Verb kVerbs[] = {Verb::kApply, Verb::kDemo, Verb::kOptions, Verb::kTitle, Verb::kInstallSendTo,
                           Verb::kUninstallSendTo};

// Gives kNone for an unknown word, for "help" and for an empty string; the last because kNone,
// whose name is empty, is not in kVerbs.
Verb VerbNamed(const std::string& name) {
  for (const Verb verb : kVerbs) {
    if (name == VerbName(verb)) return verb;
  }
  return Verb::kNone;
}

Command UsageError(const std::string& message, Verb verb) {
  Command command;
  command.action = Command::Action::kUsageError;
  command.verb = verb;
  // The space belongs to the topic, so that the hint reads 'qrlhost help apply' with a verb and
  // 'qrlhost help' without one.
  const std::string topic = verb == Verb::kNone ? "" : std::string(" ") + VerbName(verb);
  command.text = message + "\nsee 'qrlhost help" + topic + "'\n";
  return command;
}

// Starts from a fresh Command, so that values already parsed for a verb do not travel along with
// help or version text.
Command Print(const std::string& text) {
  Command command;
  command.action = Command::Action::kPrint;
  command.text = text;
  return command;
}

// CLI11 keeps references to the two fields and fills them during the parse. For title, withDir is
// false, so a --dir there is reported as an unknown option.
void AddPluginOptions(CLI::App* verb, Command* command, bool withDir) {
  verb->add_option("--dll", command->dll, "the plug-in to load (default: WZ_QRL.dll beside qrlhost.exe)")
      ->type_name("PATH");
  if (withDir) {
    verb->add_option("--dir", command->dir,
                     "the plug-in's settings folder, as the editor passes it (default: qrlhost.exe's folder)")
        ->type_name("DIR");
  }
}

// Called for both apply and demo, which thus bind the same fields. They do not disturb each other,
// since require_subcommand(0, 1) lets at most one verb be parsed.
void AddFilterOptions(CLI::App* verb, Command* command, RawValues* raw) {
  FilterRequest& filter = command->filter;
  verb->add_flag("-y,--overwrite", filter.overwrite, "replace an existing output");
  verb->add_flag("-n,--skip-existing", filter.skipExisting,
                 "an existing output is done: left as it is, counted as already there, status 0 (not with -y)");
  // Kept as text because one value carries one or two numbers; ParseCellSize takes it apart in
  // Finish.
  verb->add_option("--cell", raw->cell,
                   "grid spacing in pixels, W or WxH, each " + std::to_string(kMinSpacing) + " to " +
                       std::to_string(kMaxSpacing))
      ->type_name("W[xH]");
  verb->add_option("--colour,--color", raw->colour, std::string("line colour: ") + kColourForms)
      ->type_name("COLOUR");
  verb->add_flag("--dotted", raw->dotted, "dotted lines (every other pixel)");
  verb->add_flag("--solid", raw->solid, "solid lines (the opposite of --dotted; not with it)");
  verb->add_option("--settings", filter.settingsFile, "take the grid from this 24-byte settings file (read only)")
      ->type_name("FILE");
  AddPluginOptions(verb, command, true);
  verb->add_option("--format", raw->format, std::string("output format: ") + kFormatNames +
                                                " (default: from the output's extension; with -d, each input's own)")
      ->type_name("FORMAT");
  verb->add_option("--quality", raw->quality,
                   "JPEG quality (default " + std::to_string(kDefaultJpegQuality) +
                       "); WebP: lossy VP8 at this quality, as cwebp -q, the colour at half resolution "
                       "(default lossless); AVIF: default " + std::to_string(kDefaultAvifQuality) + ", 100 lossless")
      ->type_name("1..100")
      ->check(WholeNumber(1, 100));
  // The excluded option is looked up by name when excludes is called, so --quality has to be added
  // before this one.
  verb->add_option("--near-lossless", filter.encode.nearLossless,
                   "WebP: lossless coding of pixels adjusted by a step or a few where the picture is busy, "
                   "0 (most) to 100 (none); not with --quality")
      ->type_name("0..100")
      ->check(WholeNumber(0, 100))
      ->excludes("--quality");
  verb->add_option("--png-level", filter.encode.pngLevel,
                   "PNG compression, 0 (none, fastest) to 9 (smallest, slowest) (default " +
                       std::to_string(kDefaultPngLevel) + ")")
      ->type_name("0..9")
      ->check(WholeNumber(0, 9));
  verb->add_option("--subsampling", raw->subsampling,
                   "JPEG and AVIF colour resolution: 444 full (default), 422 half across, 420 half across and down; "
                   "WebP: 422 or 420 makes it lossy VP8, always half across and down")
      ->type_name("444|422|420");
  verb->add_flag("--progressive", filter.encode.jpegProgressive, "write a progressive JPEG");
  verb->add_flag("-q,--quiet", filter.quiet, "no progress, notes, warnings or summary");
  verb->add_flag("-v,--verbose", filter.verbose, "per image, the grid used and where it came from, and each stage's time");
  verb->add_flag("--progress", filter.progress, "show a progress line on stderr");
}

// The %s near the end is a marker that ApplyFooter replaces by a plain text search, not a printf
// format: there must be one, and other percent signs would need no doubling.
const char kApplyExamples[] =
    "Examples:\n"
    "  qrlhost apply photo.jpg -o gridded.png\n"
    "  qrlhost apply photo.png -o gridded.png --cell 32 --colour white --dotted\n"
    "  qrlhost apply scan.tif -o scan-grid.tif --cell 10x20 --colour 255,0,0 -y\n"
    "  qrlhost apply logo.png -o logo.jpg --background white --quality 90\n"
    "  qrlhost apply photo.webp -o gridded.webp --quality 90   (lossy VP8; lossless without)\n"
    "  qrlhost apply photo.jpg -o gridded.avif --quality 80\n"
    "  qrlhost apply photos\\*.jpg -d gridded\n"
    "  qrlhost apply photos -d gridded --format png -j 4\n"
    "  qrlhost apply photos -r -d gridded       (sub-folders too, mirrored in gridded)\n"
    "  qrlhost apply photos -d photos --suffix -grid   (a.jpg -> photos\\a-grid.jpg)\n"
    "  qrlhost apply - -o gridded.png < photo.jpg\n"
    "  qrlhost apply photo.jpg -o - --format png > gridded.png\n"
    "  qrlhost apply --files-from list.txt -d gridded\n"
    "\n"
    "Several inputs: each INPUT is a file, a folder (the image files directly in it) or a\n"
    "pattern with * and ?; the outputs go into DIR under the inputs' names, in --format or\n"
    "else each input's own format. A failing input does not stop the others.\n"
    "Run again: DIR inside a folder INPUT is not searched; DIR as an input's own folder\n"
    "needs --suffix, and then a-grid.jpg beside a.jpg is an earlier output, skipped.\n"
    "Settings: the flags, then --settings FILE, then wz_qrl.dat in --dir, then the plug-in's\n"
    "defaults (%s). apply never writes a settings file.\n"
    "Run again with -n: outputs already there count as done, and only the missing ones are made.\n"
    "Exit status: 0 all written (or already there with -n), 1 an input or output failed or was\n"
    "skipped as existing, 2 a usage error, 130 interrupted (Ctrl+C; under ./run, 143 SIGTERM and 129\n"
    "SIGHUP): the output being written is removed, what was written stays.\n";

// The apply verb's footer, with the plug-in's defaults filled in.
std::string ApplyFooter() {
  // Read from kDefaultSettings, so that the help follows a change of the defaults. Black, 32 by 32
  // and solid would read "black, 32 x 32, solid".
  const FilterSettings& d = kDefaultSettings;
  // Black is the one colour put into words here; a different default gets the general phrase, not
  // its numbers.
  const std::string colour = d.red == 0 && d.green == 0 && d.blue == 0 ? "black" : "a colour of its own";
  const std::string defaults = colour + ", " + std::to_string(d.cellWidth) + " x " + std::to_string(d.cellHeight) +
                               ", " + (d.dotted ? "dotted" : "solid");
  std::string footer = kApplyExamples;
  // The 2 is the length of "%s". If the marker were missing, find would return npos and replace
  // would throw out_of_range.
  return footer.replace(footer.find("%s"), 2, defaults);
}

// Unlike apply's, this footer is used as it stands, with nothing to fill in.
const char kDemoExamples[] =
    "Examples:\n"
    "  qrlhost demo demo.png\n"
    "  qrlhost demo demo.png --cell 8 --colour #FF8000 -y\n";

const char kOptionsExamples[] =
    "Saves wz_qrl.dat in DIR when the dialog ends with OK; needs a display.\n"
    "Example:\n"
    "  qrlhost options --dir \"C:\\My Editor\"\n";

// Shown under both install-sendto and uninstall-sendto, so the wording has to suit either.
const char kSendToNotes[] =
    "The shortcut is named after the filter's menu title, in your Send To folder; nothing else\n"
    "is written. Files sent to it are filtered as files dropped on qrlhost.exe: each output\n"
    "beside its input, with -grid before the extension, in the saved settings.\n";

// Such a start is not handled by this parser: LeftOverError would call PHOTO.jpg an unknown verb.
// A caller can use IsVerbName on the first argument to tell the two kinds of command line apart.
const char kDroppedNote[] =
    "Files or folders alone (qrlhost PHOTO.jpg FOLDER, as Explorer starts it when they are dropped\n"
    "on qrlhost.exe): each output beside its input, with -grid before the extension, in the saved\n"
    "settings; folders with their sub-folders. A double-click opens the settings dialog.\n";

// ParseCommandLine joins this and the note above into the program's footer, so its last line must
// end with a line break.
const char kTopExamples[] =
    "Examples:\n"
    "  qrlhost apply photo.jpg -o gridded.png --cell 32 --colour white\n"
    "  qrlhost demo demo.png\n"
    "  qrlhost options\n"
    "  qrlhost help apply\n";

// The inputs and where their outputs go: one INPUT with -o, any number
// with -d, and what goes with each.
bool OutputDirectionsFit(const FilterRequest& filter, std::string* why) {
  // The first check that fails sets *why and ends the function, so the order decides which message
  // is shown when several things are wrong, and later checks can rely on earlier ones.
  const std::string& output = filter.output;
  if (filter.inputs.empty() && filter.filesFrom.empty()) {
    *why = "no INPUT given";
    return false;
  }
  // Counts the inputs that are the standard stream and adds 1 when the list of files is read from
  // there too, the comparison counting as 0 or 1. Standard input can be read through only once, so
  // a total of 2 is already refused.
  const size_t standardInputs =
      std::count(filter.inputs.begin(), filter.inputs.end(), kStandardStream) + (filter.filesFrom == kStandardStream);
  if (standardInputs > 1) {
    *why = filter.filesFrom == kStandardStream
               ? "- and --files-from - both read standard input: give the list or the image there, not both"
               : "- (standard input) is given " + std::to_string(standardInputs) + " times; it holds one image";
    return false;
  }
  if (!output.empty() && !filter.outDir.empty()) {
    *why = "-o and -d do not go together: -o names one output file, -d a folder for many";
    return false;
  }
  if (!output.empty() && filter.inputs.size() > 1) {
    *why = "-o takes one INPUT; for " + std::to_string(filter.inputs.size()) + " inputs give the output folder with -d DIR";
    return false;
  }
  // Both being set was refused above, so from here on exactly one of output and outDir is set.
  if (output.empty() && filter.outDir.empty()) {
    *why = "no output given: add -o OUTPUT (or -d DIR for several inputs)";
    return false;
  }
  // FinishFormat sets formatGiven before it calls this function; in the other order, a --format
  // that was given would be missed here.
  if (output == kStandardStream && !filter.formatGiven) {
    *why = "-o - writes to standard output, where no extension tells the format: give --format " + kFormatNames;
    return false;
  }
  // When several of these are given, the message names just one: -r first, then --keep-folders,
  // then --suffix.
  if (filter.outDir.empty() && (filter.recursive || !filter.suffix.empty() || filter.keepFolders)) {
    *why = std::string(filter.recursive ? "-r" : filter.keepFolders ? "--keep-folders" : "--suffix") +
           " goes with -d DIR: -o names its one output itself";
    return false;
  }
  // Otherwise the report's JSON lines would land among the bytes of the image.
  if (filter.report == kStandardStream && output == kStandardStream) {
    *why = "--report - and -o - both write to standard output: give the report a file";
    return false;
  }
  // Besides being invalid in a name, a slash or backslash would make part of the output's name a
  // folder.
  if (filter.suffix.find_first_of("\\/:*?\"<>|") != std::string::npos) {
    *why = "--suffix: '" + filter.suffix + "' holds a character a file name cannot (\\ / : * ? \" < > |)";
    return false;
  }
  return true;
}

// Puts the usage error into *error; returns false, for the caller to return.
bool Refuse(Command* error, const std::string& message, Verb verb) {
  *error = UsageError(message, verb);
  return false;
}

// The encoders' values kept as text; false with why.
bool FinishEncoding(const RawValues& raw, EncodeOptions* encode, std::string* why) {
  // qualityGiven records that the user chose a value, which the number alone cannot show when it
  // equals the default. The help makes WebP lossy only when --quality is given.
  if (raw.quality != 0) {
    encode->jpegQuality = raw.quality;
    encode->qualityGiven = true;
  }
  if (raw.subsampling.empty()) return true;
  static const std::pair<const char*, ChromaSubsampling> kSubsamplings[] = {
      {"444", ChromaSubsampling::k444}, {"422", ChromaSubsampling::k422}, {"420", ChromaSubsampling::k420}};
  // Only the whole text matches: "420" is found, while "4:2:0" or "42" runs to the end of the
  // table and is refused.
  const auto* found = std::find_if(std::begin(kSubsamplings), std::end(kSubsamplings),
                                   [&](const auto& named) { return raw.subsampling == named.first; });
  if (found == std::end(kSubsamplings)) {
    *why = "--subsampling: '" + raw.subsampling + "' is not one of 444|422|420";
    return false;
  }
  encode->jpegSubsampling = found->second;
  return true;
}

// What the run says and which outputs it takes as done or its own share;
// false with why.
bool FinishRun(const RawValues& raw, FilterRequest* filter, std::string* why) {
  // These pairs are checked by hand rather than with CLI11's excludes, which gives the message its
  // own wording and the reason.
  if (filter->quiet && filter->verbose) {
    *why = "-q and -v exclude each other: give one of them";
    return false;
  }
  if (filter->overwrite && filter->skipExisting) {
    *why = "-y and -n exclude each other: -y replaces an existing output, -n keeps it";
    return false;
  }
  // The demo has no --shard, so its raw text is empty and it always leaves here.
  if (raw.shard.empty()) return true;
  // On failure ParseShard has put its reason into *why, to which the option's name is then added
  // in front.
  if (!ParseShard(raw.shard, &filter->shardIndex, &filter->shardCount, why)) {
    *why = "--shard: " + *why;
    return false;
  }
  // Tested after the value was read, so a malformed K/N is reported before a missing -d.
  if (filter->outDir.empty()) {
    *why = "--shard goes with -d DIR: -o names its one output itself";
    return false;
  }
  return true;
}

// The output's format: --format, or the output's extension; where the
// outputs go.
bool FinishFormat(Verb verb, const RawValues& raw, FilterRequest* filter, Command* error) {
  std::string why;
  // This comes first because the checks below ask whether a format was given. An explicit format
  // also wins over the extension: -o a.jpg --format png writes PNG.
  if (!raw.format.empty()) {
    const std::optional<OutputFormat> format = FormatFromName(raw.format);
    if (!format) return Refuse(error, "--format: '" + raw.format + "' is not one of " + kFormatNames, verb);
    filter->format = *format;
    filter->formatGiven = true;
  }
  if (verb == Verb::kApply && !OutputDirectionsFit(*filter, &why)) return Refuse(error, why, verb);
  // OutputDirectionsFit is for apply alone, so the demo's standard output needs its own check.
  if (verb == Verb::kDemo && filter->output == kStandardStream && !filter->formatGiven) {
    return Refuse(error, "- writes to standard output, where no extension tells the format: give --format " +
                             kFormatNames,
                  verb);
  }
  // With -d the output is empty and this is passed over, leaving the format open for each input.
  if (!filter->formatGiven && !filter->output.empty()) {
    const std::optional<OutputFormat> format = FormatFromFileName(filter->output);
    // apply's OUTPUT may name a folder, which the plan tells apart from a
    // file whose format it cannot tell; the demo's is a file.
    if (!format && verb == Verb::kApply) return true;
    if (!format) {
      return Refuse(error,
                    "cannot tell the format of '" + filter->output + "': give it one of the extensions " +
                        kFormatExtensions + " or use --format " + kFormatNames,
                    verb);
    }
    // formatGiven stays false here, which keeps a format read from the file's name apart from one
    // asked for with --format.
    filter->format = *format;
  }
  return true;
}

// Reads the values that CLI11 kept as text; a usage error when one is wrong.
bool Finish(Verb verb, const RawValues& raw, Command* command, Command* error) {
  // Fills the request in place and stops at the first wrong value. *command may then be half
  // filled, so after false only *error is to be used.
  FilterRequest& filter = command->filter;
  std::string why;
  if (!raw.cell.empty()) {
    // Read into a local first, so that the grid takes over a cell size only once the text was
    // accepted as a whole.
    CellSize cell{};
    if (!ParseCellSize(raw.cell, &cell, &why)) return Refuse(error, "--cell: " + why, verb);
    filter.grid.cell = cell;
  }
  if (!raw.colour.empty()) {
    Rgb colour{};
    if (!ParseColour(raw.colour, &colour, &why)) return Refuse(error, "--colour: " + why, verb);
    filter.grid.colour = colour;
  }
  if (raw.dotted && raw.solid) {
    return Refuse(error, "--dotted and --solid exclude each other: give one of them", verb);
  }
  // With neither flag the setting is left alone, and the order of sources in apply's footer
  // decides.
  if (raw.dotted) filter.grid.dotted = true;
  if (raw.solid) filter.grid.dotted = false;
  if (!raw.background.empty()) {
    Rgb colour{};
    if (!ParseColour(raw.background, &colour, &why)) return Refuse(error, "--background: " + why, verb);
    filter.background = colour;
  }
  if (!FinishEncoding(raw, &filter.encode, &why) || !FinishRun(raw, &filter, &why)) return Refuse(error, why, verb);
  if (verb == Verb::kDemo) {
    // Must precede FinishFormat, which judges the demo's output by filter.output.
    if (raw.outputs.size() != 1) return Refuse(error, "demo takes one OUTPUT file", verb);
    filter.output = raw.outputs[0];
  }
  return FinishFormat(verb, raw, &filter, error);
}

// What CLI11 found wrong, in the words of qrlhost's other messages. CLI11
// names the option first ("--jobs: ..."); the validators above write the
// rest themselves.
std::string UsageMessage(const CLI::ParseError& e, const CLI::App* verb) {
  // An error on --cell with no value starts with "--cell: ", so name becomes --cell, its type name
  // is looked up and the result is "--cell needs a value (W[xH])".
  const std::string what = e.what();
  const size_t colon = what.find(": ");
  const std::string name = colon == std::string::npos ? "" : what.substr(0, colon);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && !name.empty()) {
    // The verb is null when the line did not begin with one, and the no_throw lookup gives null
    // for a name the verb lacks; both end in the plain word "value".
    const CLI::Option* option = verb == nullptr ? nullptr : verb->get_option_no_throw(name);
    const std::string kind = option == nullptr ? "value" : option->get_type_name();
    return name + " needs a value (" + kind + ")";
  }
  // "Could not convert: --dotted = abc"
  static const std::string kNotConverted = "Could not convert: ";
  // In the example above, kNotConverted is 19 characters long and " = " is at 27, so the name is
  // the 8 characters from 19 and the value starts at 27 + 3 = 30. The result is "--dotted: 'abc'
  // is not a value it takes".
  const size_t equals = what.find(" = ");
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr && what.rfind(kNotConverted, 0) == 0 &&
      equals != std::string::npos) {
    return what.substr(kNotConverted.size(), equals - kNotConverted.size()) + ": '" + what.substr(equals + 3) +
           "' is not a value it takes";
  }
  // Everything else passes unchanged, WholeNumber's messages among it, with the option's name
  // already in front.
  return what;
}

// The number of single-character edits (an insertion, a removal, a change
// or two neighbours swapped) that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
  // row and column stand for the empty beginnings: i removals or j insertions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      // The three choices are removing a's character, inserting b's, and changing one into the
      // other, which costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Makes a swap cost one edit instead of two. For "dmeo" and "demo" at i = j = 3, the crossed
      // pairs e and m match, so d[1][1] + 1 = 1 is taken.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Of `names`, the one a mistyped `typed` most likely meant: the only one
// it begins (at least three characters of it), else the nearest within one
// edit (two for names of five characters or more); "" when none is near.
std::string Nearest(const std::string& typed, const std::vector<std::string>& names) {
  std::vector<std::string> begun;
  for (const std::string& name : names) {
    // Lets a long remainder through that the edit limit would refuse: "app" is two insertions from
    // "apply", though three typed characters allow one edit.
    if (typed.size() >= 3 && name.size() > typed.size() && name.compare(0, typed.size(), typed) == 0) begun.push_back(name);
  }
  // Several names begun alike settle nothing, so the distance decides: "progres" begins both
  // progress and progressive, and progress is one edit away.
  if (begun.size() == 1) return begun[0];
  // The limit goes by the length of what was typed: the four letters of "dmeo" allow one edit, the
  // five of "tilte" two.
  const size_t allowed = typed.size() >= 5 ? 2 : 1;
  std::string best;
  // Starting one above the limit makes the single comparison below reject names that are too far
  // off. Being strict, it also keeps the earlier of two equally near names.
  size_t bestDistance = allowed + 1;
  for (const std::string& name : names) {
    const size_t distance = EditDistance(typed, name);
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

// "; did you mean --colour?" for "--colur" (or "-colour", or "--colur=red")
// among the long options of `verb`; "" when none is near.
std::string OptionSuggestion(const std::string& typed, const CLI::App* verb) {
  std::string bare = typed.substr(typed.find_first_not_of('-'));
  // Cuts off a value written with the option: "colur=red" becomes "colur". Without an equals sign
  // find gives npos and the whole text is kept.
  bare = bare.substr(0, bare.find('='));
  std::vector<std::string> names;
  for (const CLI::Option* option : verb->get_options()) {
    // An empty group is how CLI11 hides an option, as is done with --option-kinds; suggesting one
    // would reveal it.
    if (option->get_group().empty()) continue;  // not in the help
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  }
  if (bare.size() < 2) return "";
  const std::string nearest = Nearest(bare, names);
  return nearest.empty() ? "" : "; did you mean --" + nearest + "?";
}

// The arguments that no option or verb took (CLI11 leaves them, and "--"
// among them, when extras are allowed): the first of them in words, or "".
std::string ExtraArguments(const std::vector<std::string>& remaining, const CLI::App* verb) {
  const std::string name = verb->get_name();
  for (const std::string& extra : remaining) {
    if (extra == "--") continue;
    // A lone - has a length of 1 and is reported as an argument, not as an option, since it stands
    // for a standard stream elsewhere on the line.
    if (extra.size() > 1 && extra[0] == '-') {
      return "'" + extra + "' is not an option of " + name + OptionSuggestion(extra, verb);
    }
    return name + " takes no argument '" + extra + "'";
  }
  return "";
}

// One line for each option that takes a value, of every verb: its kind
// ("file" when the value names a file, "folder" a folder, "value"
// otherwise, "unclassified" for a kind in none of the lists above) and its
// names, e.g. "file -o --output". Positional arguments are not listed: they all name
// files, folders or patterns.
std::string OptionKinds(const CLI::App& app) {
  std::vector<std::string> lines;
  // With nullptr as the filter, CLI11 returns every declared verb; without an argument it would
  // return only those parsed.
  for (const CLI::App* verb : app.get_subcommands(nullptr)) {
    for (const CLI::Option* option : verb->get_options()) {
      // Flags expect no value and are left out here, the help and version flags with them.
      if (option->get_positional() || option->get_expected_max() == 0) continue;
      const std::string& type = option->get_type_name();
      const auto named = [&type](const char* kind) { return type == kind; };
      const char* kind = std::any_of(std::begin(kFileKinds), std::end(kFileKinds), named)       ? "file"
                         : std::any_of(std::begin(kFolderKinds), std::end(kFolderKinds), named) ? "folder"
                         : std::any_of(std::begin(kPlainKinds), std::end(kPlainKinds), named)   ? "value"
                                                                                               : "unclassified";
      std::string line = kind;
      for (const std::string& name : option->get_snames()) line += " -" + name;
      for (const std::string& name : option->get_lnames()) line += " --" + name;
      lines.push_back(line + "\n");
    }
  }
  // Sorting brings equal lines together, which unique needs, as it drops neighbours only. --cell
  // belongs to both apply and demo but is listed once.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The program's own help; App::help() would show the chosen verb's instead.
std::string TopHelp(const CLI::App& app) {
  return app.get_formatter()->make_help(&app, "qrlhost", CLI::AppFormatMode::Normal);
}

// The usage error of an argument that no verb or option took, if any.
std::optional<Command> LeftOverError(const CLI::App& app) {
  // Holds only what was left at the top level; what follows a verb is kept by that verb and looked
  // at further down.
  const std::vector<std::string> extras = app.remaining();
  // A first word without a dash stands where the verb belongs, so "aply" gives "unknown verb
  // 'aply'; did you mean apply?". An option in that place goes on to ExtraArguments.
  if (!extras.empty() && extras[0].rfind('-', 0) != 0) {
    // Added by hand because kVerbs has no entry for it.
    std::vector<std::string> verbs = {"help"};
    for (const Verb verb : kVerbs) verbs.push_back(VerbName(verb));
    const std::string nearest = Nearest(extras[0], verbs);
    return UsageError("unknown verb '" + extras[0] + "'" + (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
                      Verb::kNone);
  }
  if (const std::string extra = ExtraArguments(extras, &app); !extra.empty()) {
    return UsageError(extra, Verb::kNone);
  }
  // Without an argument, this returns the verbs that were parsed. Passing the verb on makes the
  // hint point to its own help.
  for (const CLI::App* verb : app.get_subcommands()) {
    if (const std::string extra = ExtraArguments(verb->remaining(), verb); !extra.empty()) {
      return UsageError(extra, VerbNamed(verb->get_name()));
    }
  }
  return std::nullopt;
}

// The apply verb and its options.
CLI::App* AddApplyVerb(CLI::App* parent, Command& command, RawValues& raw) {
  CLI::App* apply = parent->add_subcommand("apply", "filter image files into new files");
  // The order of these calls is the order in which the help lists the options.
  apply->add_option("INPUT", command.filter.inputs,
                    "the images to filter (PNG, JPEG, WebP, GIF, BMP, TIFF, ...): files, folders or patterns with * and ?; "
                    "- for standard input (a file named - is .\\-)");
  apply->add_option("--files-from", command.filter.filesFrom,
                    "more INPUTs, one a line of this UTF-8 file (- for standard input; blank lines skipped)")
      ->type_name("FILE");
  apply->add_option("-o,--output", command.filter.output,
                    "the file to write (one INPUT); - for standard output, with --format")
      ->type_name("OUTPUT");
  apply->add_option("-d,--out-dir", command.filter.outDir, "the folder to write into, under the inputs' names")
      ->type_name("DIR");
  apply->add_option("-j,--jobs", command.filter.jobs,
                    "images decoded and encoded at once (default: the number of processors)")
      ->type_name("N")
      ->check(WholeNumber(1, 256));
  apply->add_flag("--times", command.filter.times,
                  "after a batch, the time each stage took, summed over the workers");
  apply->add_flag("-r,--recursive", command.filter.recursive,
                  "with -d: folder inputs with their sub-folders, mirrored in DIR (not hidden ones; a link to a folder "
                  "is followed unless it leads back to one it lies in)");
  apply->add_option("--report", command.filter.report,
                    "append one JSON line for each input to FILE as it ends: input, output, status (written, skipped, "
                    "failed), reason, bytes, size, grid, seconds, time (- for standard output)")
      ->type_name("FILE");
  // Read later by FinishRun, as the text holds two numbers that have to fit each other.
  apply->add_option("--shard", raw.shard,
                    "with -d: only the K-th of N shares of the inputs (1 to N), the inputs ordered by their outputs' "
                    "names byte by byte and dealt out in turn: for a scheduler's job array")
      ->type_name("K/N");
  apply->add_option("--suffix", command.filter.suffix,
                    "with -d: each output named base + SUFFIX + extension (a-grid.jpg); DIR may then be the inputs' own")
      ->type_name("SUFFIX");
  apply->add_flag("--keep-folders", command.filter.keepFolders,
                  "with -d: each output in DIR under its input's folder as a path from the current folder "
                  "(a/p.jpg -> DIR/a/p.jpg), for inputs of one name from several folders");
  AddFilterOptions(apply, &command, &raw);
  // Only apply has this option; for the demo the raw text stays empty and Finish sets no
  // background.
  apply->add_option("--background", raw.background,
                    "lay the image over this colour first (the output has no alpha); a colour as for --colour")
      ->type_name("COLOUR");
  apply->add_flag("--strip", command.filter.strip, "drop the colour profile and metadata");
  apply->add_flag("--keep-orientation", command.filter.keepOrientation,
                  "draw on the pixels as stored and keep the EXIF orientation (default: turned upright first)");
  // The upper bound is the whole range of the type, which WholeNumber can check without
  // overflowing.
  apply->add_option("--max-pixels", command.filter.maxPixels,
                    "refuse larger images, from their header (default " + std::to_string(kDefaultMaxPixels) + ", " +
                        std::to_string(kDefaultMaxSide) + " x " + std::to_string(kDefaultMaxSide) + ")")
      ->type_name("N")
      ->check(WholeNumber(1, UINT64_MAX));
  apply->footer(ApplyFooter());
  return apply;
}

// The verbs besides apply and help: demo, options and title.
void AddOtherVerbs(CLI::App* app, Command& command, RawValues& raw) {
  CLI::App* demo = app->add_subcommand("demo", "filter the built-in colour gradient into OUTPUT");
  // Bound to the vector in RawValues and not to filter.output, so that Finish can count the names
  // before it takes one.
  demo->add_option("OUTPUT", raw.outputs, "the file to write (- for standard output, with --format)");
  AddFilterOptions(demo, &command, &raw);
  demo->footer(kDemoExamples);

  CLI::App* options = app->add_subcommand("options", "open the plug-in's settings dialog");
  AddPluginOptions(options, &command, true);
  options->footer(kOptionsExamples);

  CLI::App* title = app->add_subcommand("title", "print the filter's menu title");
  // Printing the title needs no settings folder, hence no --dir.
  AddPluginOptions(title, &command, false);

  // Neither of these two verbs declares options or arguments of its own, so extra words after them
  // come back through LeftOverError.
  app->add_subcommand("install-sendto", "put this qrlhost into Explorer's Send To menu, as a shortcut")
      ->footer(kSendToNotes);
  app->add_subcommand("uninstall-sendto", "remove the shortcut install-sendto made")->footer(kSendToNotes);
}

// The command the parsed line asks for: help, or a verb with its values read.
Command Chosen(const CLI::App& app, const std::vector<std::string>& helpTopics, Command command, const RawValues& raw) {
  // The Command is taken by value: the caller's copy stays as parsed, and the one filled in here
  // is returned.
  if (app.get_subcommand("help")->parsed()) {
    if (helpTopics.empty()) return Print(TopHelp(app));
    const Verb topic = VerbNamed(helpTopics[0]);
    // "help" itself is no topic, as VerbNamed gives kNone for it. With two topics the last one is
    // named: for "help apply demo" that is demo.
    if (helpTopics.size() > 1 || topic == Verb::kNone) {
      return UsageError("no help for '" + helpTopics.back() +
                             "': the verbs are apply, demo, options, title, install-sendto and uninstall-sendto",
                        Verb::kNone);
    }
    return Print(app.get_subcommand(VerbName(topic))->help());
  }
  for (const Verb verb : kVerbs) {
    // At most one verb can have been parsed, so the first match is the only one.
    if (!app.get_subcommand(VerbName(verb))->parsed()) continue;
    command.verb = verb;
    command.action = Command::Action::kRun;
    if (verb == Verb::kApply || verb == Verb::kDemo) {
      // The other verbs have no raw text to read. The error is a Command of its own because Finish
      // may leave the first one half filled.
      Command error;
      if (!Finish(verb, raw, &command, &error)) return error;
    }
    return command;
  }
  // Also the answer to an empty argument list, since the app accepts a line without a verb.
  return UsageError("no verb given: apply, demo, options, title, install-sendto, uninstall-sendto or help",
                    Verb::kNone);
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  // This and raw are declared before the app, whose options refer to their fields, and may be
  // passed on only after the parse has filled them.
  Command command;
  RawValues raw;
  CLI::App app("Applies the WZ_QRL.dll grid filter to image files, calling the plug-in as its host editor does.",
               "qrlhost");
  // A verb takes over its parent's formatter when it is added, so this has to come before the
  // verbs as well.
  app.formatter(std::make_shared<HostFormatter>());
  // Set before the verbs are added: each takes the help flag over.
  app.set_help_flag("-h,--help", "show this help");
  app.set_version_flag("--version", std::string("qrlhost ") + kHostVersion, "show qrlhost's version");
  // Without this CLI11 would throw on an unknown argument; now it is kept in remaining() for
  // LeftOverError to put into words.
  app.allow_extras();
  // For ./run: which options' values are files (see OptionKinds). Not in the
  // help.
  bool optionKinds = false;
  app.add_flag("--option-kinds", optionKinds)->group("");
  app.footer(std::string(kTopExamples) + kDroppedNote);
  // Zero is allowed so that a line without a verb reaches Chosen and its own message.
  app.require_subcommand(0, 1);
  // "/photos/a.png" is a path (under Wine, from the root of drive Z:), not
  // an option: options begin with - only.
  app.allow_windows_style_options(false);

  AddApplyVerb(&app, command, raw);
  AddOtherVerbs(&app, command, raw);
  std::vector<std::string> helpTopics;
  CLI::App* help = app.add_subcommand("help", "show help for qrlhost or one VERB");
  help->add_option("VERB", helpTopics, "apply, demo, options, title, install-sendto or uninstall-sendto");
  for (CLI::App* verb : app.get_subcommands(nullptr)) {
    // Keeps an unknown argument with the verb it followed, so that the error can name that verb.
    verb->allow_extras();
    // `qrlhost VERB --version` is `qrlhost --version`.
    if (verb != help) verb->set_version_flag("--version", "", "show qrlhost's version");
  }

  // Taken from the arguments themselves, so that a usage error can name the verb however far the
  // parse came before it threw.
  const Verb named = arguments.empty() ? Verb::kNone : VerbNamed(arguments[0]);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The help and version exceptions derive from ParseError, so their handlers must stand before
    // its handler or they would be reported as usage errors. With no verb chosen, the program's
    // own help is shown.
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return Print(chosen.empty() ? TopHelp(app) : chosen[0]->help());
  } catch (const CLI::CallForVersion&) {
    Command version = Print(std::string("qrlhost ") + kHostVersion + "\n");
    // Help and version are both text to print; this flag tells them apart.
    version.version = true;
    return version;
  } catch (const CLI::ParseError& e) {
    const CLI::App* verb = named == Verb::kNone ? nullptr : app.get_subcommand(VerbName(named));
    return UsageError(UsageMessage(e, verb), named);
  }

  // Answered before the checks below, which would otherwise refuse a line that holds this flag and
  // no verb.
  if (optionKinds) return Print(OptionKinds(app));
  // Comes before Chosen so that a mistyped verb is named as such and not reported as "no verb
  // given", and an unknown option is reported before any value is read.
  if (const std::optional<Command> leftOver = LeftOverError(app)) return *leftOver;
  return Chosen(app, helpTopics, command, raw);
}

// False for an empty word and for a file name; help is tested by itself because VerbNamed does not
// know it.
bool IsVerbName(const std::string& word) { return word == "help" || VerbNamed(word) != Verb::kNone; }
