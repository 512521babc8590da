// qrlhost's command line: verbs, options, help and usage errors.
//
// Arguments arrive as UTF-8 (main converts the wide command line); nothing
// here touches a file. What is wrong with the command line itself is a usage
// error (exit 2); whether the files can be read or written is found out
// later (exit 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/grid_options.h"
#include "host/images/encode_options.h"
#include "host/images/format_table.h"

constexpr char kHostVersion[] = WZ_VERSION;  // from the VERSION file, through the build
constexpr uint64_t kDefaultMaxSide = 16384;
constexpr uint64_t kDefaultMaxPixels = kDefaultMaxSide * kDefaultMaxSide;
// An INPUT or -o OUTPUT of "-" is standard input or output; a file of that
// name is ".\-".
constexpr char kStandardStream[] = "-";

enum class Verb { kNone, kApply, kDemo, kOptions, kTitle, kInstallSendTo, kUninstallSendTo };

// What `apply` and `demo` are asked to do. `demo` uses the output and grid
// fields only.
struct FilterRequest {
  std::vector<std::string> inputs;  // apply: files, folders or patterns; one with -o; "-" standard input
  std::string filesFrom;             // --files-from: a list of more inputs, one a line ("-": standard input)
  std::string output;                // -o: the one output ("-": standard output)
  std::string outDir;                // -d: the folder of a batch's outputs
  OutputFormat format = OutputFormat::kPng;  // --format, else (demo) from the output's extension
  bool formatGiven = false;  // --format was given (a batch otherwise keeps each input's own)
  int jobs = 0;              // -j: worker threads of a batch; 0 for the number of processors
  EncodeOptions encode;  // the encoders' choices (its format is set per output)
  unsigned decodeThreads = 0;  // threads one decode may use: 0 every processor (a batch sets each worker's share)
  bool overwrite = false;
  bool skipExisting = false;  // -n: an existing output is done, not replaced and not a failure
  GridFlags grid;
  std::string settingsFile;  // empty: none
  std::optional<Rgb> background;
  bool strip = false;
  bool keepOrientation = false;  // draw on the stored pixels and keep the EXIF orientation
  uint64_t maxPixels = kDefaultMaxPixels;
  bool quiet = false;
  bool progress = false;
  bool times = false;  // a batch says how long each stage took
  bool verbose = false;  // -v: per image, the grid and its source, and the time of each stage
  bool recursive = false;  // -r: folder inputs with their sub-folders, mirrored under -d
  std::string suffix;      // --suffix: between each output's base name and its extension
  std::string report;      // --report: a JSON line for each input into this file ("-": standard output)
  uint32_t shardIndex = 1, shardCount = 1;  // --shard K/N: the K-th of N shares of the inputs
  bool keepFolders = false;  // --keep-folders: outputs under DIR in their inputs' folders, from the current one
  bool besideInputs = false;  // files dropped on qrlhost: each output in its input's folder, under the suffix
};

struct Command {
  enum class Action { kRun, kPrint, kUsageError };
  Action action = Action::kUsageError;
  Verb verb = Verb::kNone;
  std::string dll;  // empty: WZ_QRL.dll beside qrlhost.exe
  std::string dir;  // empty: the default settings folder
  FilterRequest filter;
  bool version = false;  // kPrint: the text is the version
  // kPrint: help or version text for stdout. kUsageError: the message (for
  // main to put after "qrlhost: ") and a line that says where to find help,
  // both ending in a newline.
  std::string text;
};

Command ParseCommandLine(const std::vector<std::string>& arguments);

// Whether `word` is one of the verbs, or help.
bool IsVerbName(const std::string& word);

// The process's exit status for a command that is not run.
inline int ExitStatusOf(const Command& command) { return command.action == Command::Action::kPrint ? 0 : 2; }
