// The plan of a run: from the command and what the file system answered
// about each INPUT, every job's input, output and format, and what is
// refused before any work. Nothing here asks the file system itself, so
// every decision about names can be tested anywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/images/format_table.h"

// A file an INPUT yields: its path from the folder the INPUT names
// ("2024\a.jpg" from a folder searched with -r; "a.jpg" from a pattern),
// and a key that is equal for two names of the same file (the folded full
// path).
struct FoundFile {
  std::string relative;
  std::string key;
};

// A name an INPUT yields that Windows cannot hold (naming_validity.h):
// refused, and nothing is made for it.
struct RefusedName {
  std::string relative;  // as FoundFile's
  std::string why;
};

// What the file system answered about one INPUT.
struct InputListing {
  // kStandardInput: "-", which the survey does not look up.
  enum class Kind { kFile, kFolder, kPattern, kNotFound, kStandardInput };
  std::string input;  // as the user gave it
  Kind kind = Kind::kFile;
  std::vector<FoundFile> files;  // kFile: one, relative to nothing (the input itself)
  bool hasSubfolders = false;    // kFolder: it holds folders that were not searched
  std::string error;             // kNotFound: why, in words ("there is no such file"); kPattern: why its folder could not be read
  std::vector<std::string> loops;  // kFolder with -r: sub-folders (from the input) that are the input or a folder
                                   // they lie in, through a link, and were not entered again
  std::vector<RefusedName> refused;  // kFolder, kPattern: files (and, with -r, folders) of names Windows cannot hold
};

struct PlanRequest {
  std::string output;  // -o: the one output ("-": standard output); empty with -d
  std::string outDir;  // -d
  bool besideInputs = false;  // each output in its input's own folder (files dropped on qrlhost), with the suffix
  std::optional<OutputFormat> format;  // --format
  std::string suffix;  // --suffix: between an output's base name and its extension
  bool recursive = false;     // -r: folder inputs were searched with their sub-folders
  bool outputIsFolder = false;  // -o names a folder that exists
  // --keep-folders: each output goes under -d in the folder its input
  // lies in, as a path from the current folder.
  bool keepFolders = false;
  // Whether this build reads files of a format (its own reader, or the
  // system's codec); unset: every format of the table.
  std::function<bool(ImageFormat)> reads;
};

struct PlannedJob {
  std::string input;   // as messages name it: the user's spelling of the folder, then the name; "-": standard input
  std::string output;  // the same; "-": standard output
  OutputFormat format = OutputFormat::kPng;
};

// An input left out as the output of an earlier run with the same --suffix:
// "a-grid.png" beside "a.png" (the file it was made from).
struct EarlierOutput {
  std::string input;
  std::string madeFrom;
};

// An input a folder or a pattern yields, by its extension of a format this
// build does not read: refused before any work, named with its format.
struct UnreadInput {
  std::string input;
  ImageFormat format;
};

struct Plan {
  std::vector<PlannedJob> jobs;
  std::vector<std::string> failures;  // inputs refused before any work, one message each (exit 1)
  std::vector<std::string> warnings;
  std::string usageError;  // the run is refused as a whole (exit 2); nothing is to be done
  std::vector<std::string> folders;  // -d: each folder the jobs write into, once (made with its missing parents);
                                     // none beside the inputs, whose folders exist
  std::vector<EarlierOutput> earlierOutputs;  // -d with --suffix: inputs left out, said once in the summary
  std::vector<UnreadInput> unread;  // -d: inputs of a format not read here (exit 1, counted apart)
};

// What the plan asks of the file system: the survey (survey_win32.h)
// answers on Windows, a table in the tests.
struct FileSystemAnswers {
  // The key under which the file system takes two names as the same: the
  // full path, in capitals on Windows. A folder's key may end in a
  // separator or not.
  std::function<std::string(const std::string& path)> keyOf;
  // Whether a file of this name exists.
  std::function<bool(const std::string& path)> exists;
  // The full path as the file system spells it (with --keep-folders).
  std::function<std::string(const std::string& path)> fullPath;
  // Whether two names of one key reach one file: in a case-sensitive
  // folder "IMG_1.JPG" and "img_1.jpg" are two. Unset: they always do.
  std::function<bool(const std::string& a, const std::string& b)> sameFile;
};

// The jobs of a run with -d follow these rules, so that a second run never
// takes the first one's outputs as inputs:
// - the output folder, when it lies inside a folder INPUT, and everything
//   under it yield no input;
// - without --suffix, an output that would be its own input (DIR is the
//   folder of an input) is a usage error, said once;
// - beside the inputs, as with -d naming each input's own folder, the
//   suffix is what keeps an output off its input;
// - with --suffix, an input whose base name ends in the suffix while the
//   file it was made from exists beside it (its base name without the
//   suffix, any image extension) is an earlier output and is left out,
//   where it lies in the folder its output would go to (an input named
//   itself is always done);
// - a name Windows cannot hold, as an input or an output, fails alone;
// - two outputs of one name (in any case) are a usage error, said once.
Plan MakePlan(const PlanRequest& request, const std::vector<InputListing>& listings, const FileSystemAnswers& answers);
