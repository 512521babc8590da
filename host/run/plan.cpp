#include "host/run/plan.h"

#include <set>

#include "host/run/naming.h"
#include "host/run/paths.h"

namespace {

std::string CannotRead(const InputListing& listing) { return "cannot read " + listing.input + ": " + listing.error; }

// Why an INPUT that yields nothing does so.
std::string NothingIn(const InputListing& listing, bool recursive) {
  if (listing.kind == InputListing::Kind::kPattern) {
    return "no file matches " + listing.input + (listing.error.empty() ? "" : " (" + listing.error + ")");
  }
  std::string why = listing.input + " has no image files in it (by extension: " + ImageExtensionsText() + ")";
  if (listing.hasSubfolders && !recursive) why += "; its sub-folders are not searched without -r";
  return why;
}

// The path messages show for a file an INPUT yields.
std::string ShownName(const InputListing& listing, const FoundFile& file) {
  switch (listing.kind) {
    case InputListing::Kind::kFolder: return JoinPath(listing.input, file.relative);
    case InputListing::Kind::kPattern: return FolderPart(listing.input) + file.relative;
    default: return listing.input;
  }
}

// A key as that of a folder: backslashes only, none at the end.
std::string FolderKey(std::string key) {
  for (char& c : key) c = c == '/' ? '\\' : c;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// Whether `key` names something inside the folder of `folderKey`.
bool IsInside(const std::string& key, const std::string& folderKey) {
  const std::string inner = FolderKey(key), outer = FolderKey(folderKey);
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '\\';
}

bool EndsInAnyCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char a = text[text.size() - end.size() + i], b = end[i];
    a = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
    b = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
    if (a != b) return false;
  }
  return true;
}

// The file `shown` was made from by an earlier run with `suffix`: beside
// it, its base name without the suffix, with any image extension; looked
// for first among the inputs' own keys, then asked of the file system.
std::optional<std::string> MadeFrom(const std::string& shown, const std::string& suffix,
                                    const std::set<std::string>& inputKeys, const FileSystemAnswers& answers) {
  const std::string stem = StemOf(NamePart(shown));
  if (stem.size() <= suffix.size() || !EndsInAnyCase(stem, suffix)) return std::nullopt;
  const std::string base = FolderPart(shown) + stem.substr(0, stem.size() - suffix.size()) + ".";
  const std::vector<const char*> extensions = ImageExtensions();
  for (const char* extension : extensions) {
    if (inputKeys.count(answers.keyOf(base + extension))) return base + extension;
  }
  for (const char* extension : extensions) {
    if (answers.exists(base + extension)) return base + extension;
  }
  return std::nullopt;
}

bool IsStandardStream(const std::string& name) { return name == "-"; }

// Why an input without --format has no output format: its extension names
// a format read but not written, or is none of an output's (.jfif).
std::string CannotTellFormat(const std::string& shown, std::optional<ImageFormat> kind) {
  const std::string why = kind && !FormatIsWritten(*kind)
                              ? std::string("qrlhost reads ") + FormatTitle(*kind) + " but does not write it"
                              : "its extension is none of " + kFormatExtensions;
  return "cannot tell which format to write for " + shown + ": " + why + "; choose one with --format " + kFormatNames;
}

// The name of the output of the file `shown` in the output folder; nothing
// for a file of a format this build does not read, or one whose output's
// format cannot be told, which the plan then names.
std::optional<std::string> OutputNameOf(const PlanRequest& request, const std::string& shown, Plan* plan) {
  const std::optional<ImageFormat> kind = InputFormatFromFileName(shown);
  if (kind && request.reads && !request.reads(*kind)) {
    plan->unread.push_back({shown, *kind});
    return std::nullopt;
  }
  const std::optional<std::string> name = BatchOutputName(NamePart(shown), request.format, request.suffix);
  if (!name) plan->failures.push_back(CannotTellFormat(shown, kind));
  return name;
}

void PlanOne(const PlanRequest& request, const std::vector<InputListing>& listings, Plan* plan) {
  if (listings.size() > 1) {
    plan->usageError = "-o takes one INPUT; for " + std::to_string(listings.size()) +
                       " inputs give the output folder with -d DIR";
    return;
  }
  const InputListing& listing = listings.front();
  const bool toStandardOutput = IsStandardStream(request.output);
  if (!toStandardOutput && (request.outputIsFolder || EndsInSeparator(request.output))) {
    plan->usageError = request.output + " is a folder: -o names the file to write (for a folder of outputs, use -d DIR)";
    return;
  }
  const std::optional<OutputFormat> named = FormatFromFileName(request.output);
  if (!request.format && !named) {
    plan->usageError = "cannot tell the format of '" + request.output + "': give it one of the extensions " +
                       kFormatExtensions + " or use --format " + kFormatNames;
    return;
  }
  const OutputFormat format = request.format ? *request.format : *named;
  if (listing.kind == InputListing::Kind::kStandardInput) {
    plan->jobs.push_back({listing.input, request.output, format});
    return;
  }
  if (listing.kind == InputListing::Kind::kNotFound) return plan->failures.push_back(CannotRead(listing));
  if (listing.kind == InputListing::Kind::kFolder) {
    plan->usageError = listing.input + " is a folder: to filter the images in it, give the output folder with -d DIR";
    return;
  }
  if (listing.files.empty()) return plan->failures.push_back(NothingIn(listing, request.recursive));
  if (listing.files.size() > 1) {
    plan->usageError =
        listing.input + " matches " + std::to_string(listing.files.size()) + " files and -o takes one; use -d DIR";
    return;
  }
  if (request.format && !ExtensionOf(NamePart(request.output)).empty() && named != request.format) {
    plan->warnings.push_back(request.output + ": the name's extension is not that of the format it is written in (" +
                             FormatName(format) + ", from --format)");
  }
  plan->jobs.push_back({ShownName(listing, listing.files.front()), request.output, format});
}

void PlanMany(const PlanRequest& request, const std::vector<InputListing>& listings, const FileSystemAnswers& answers,
              Plan* plan) {
  std::set<std::string> allKeys, inputKeys, folders;
  for (const InputListing& listing : listings) {
    for (const FoundFile& file : listing.files) allKeys.insert(file.key);
  }
  const std::string outKey = request.besideInputs ? std::string() : answers.keyOf(request.outDir);
  std::vector<std::string> outputKeys;
  std::string ownInput;  // the first input that would be its own output
  for (const InputListing& listing : listings) {
    if (listing.kind == InputListing::Kind::kStandardInput) {
      plan->usageError = "- (standard input) has no name to write under in " + request.outDir +
                         ": filter it with -o OUTPUT";
      return;
    }
    if (listing.kind == InputListing::Kind::kNotFound) {
      plan->failures.push_back(CannotRead(listing));
      continue;
    }
    if (listing.files.empty()) plan->failures.push_back(NothingIn(listing, request.recursive));
    for (const std::string& loop : listing.loops) {
      plan->warnings.push_back(JoinPath(listing.input, loop) + " leads back to a folder it lies in; not searched again");
    }
    // The output folder inside a folder INPUT is never read as input.
    const bool holdsOutput = listing.kind == InputListing::Kind::kFolder && !outKey.empty() &&
                             IsInside(outKey, answers.keyOf(listing.input));
    for (const FoundFile& file : listing.files) {
      if (holdsOutput && IsInside(file.key, outKey)) continue;
      // The same file through two inputs (a folder and a pattern) is done once.
      if (!inputKeys.insert(file.key).second) continue;
      const std::string shown = ShownName(listing, file);
      if (!request.suffix.empty()) {
        if (const std::optional<std::string> source = MadeFrom(shown, request.suffix, allKeys, answers)) {
          plan->earlierOutputs.push_back({shown, *source});
          continue;
        }
      }
      const std::optional<std::string> name = OutputNameOf(request, shown, plan);
      if (!name) continue;
      // Sub-folders of a folder input are mirrored under the output folder.
      const std::string below = listing.kind == InputListing::Kind::kFolder ? FolderPart(file.relative) : "";
      const std::string folder = request.besideInputs ? FolderPart(shown) : JoinPath(request.outDir, below);
      const OutputFormat format = request.format ? *request.format : *FormatFromFileName(*name);
      plan->jobs.push_back({shown, JoinPath(folder, *name), format});
      outputKeys.push_back(answers.keyOf(plan->jobs.back().output));
      if (outputKeys.back() == file.key && ownInput.empty()) ownInput = shown;
      if (!request.besideInputs && folders.insert(FolderKey(answers.keyOf(folder))).second) {
        plan->folders.push_back(folder);
      }
    }
  }
  if (!ownInput.empty()) {
    plan->usageError = "-d " + request.outDir + " is the folder of the input " + ownInput +
                       ", whose output there would replace it; give --suffix (--suffix -grid writes "
                       "a-grid.jpg beside a.jpg) or another -d";
    return;
  }
  if (const auto twice = FirstDuplicate(outputKeys)) {
    const PlannedJob& first = plan->jobs[twice->first];
    plan->usageError = first.input + " and " + plan->jobs[twice->second].input + " would both be written as " +
                       first.output + "; nothing was written (give them apart, or another --format)";
  }
}

}  // namespace

Plan MakePlan(const PlanRequest& request, const std::vector<InputListing>& listings, const FileSystemAnswers& answers) {
  Plan plan;
  if (request.outDir.empty() && !request.besideInputs) {
    if (!listings.empty()) PlanOne(request, listings, &plan);
  } else {
    PlanMany(request, listings, answers, &plan);
  }
  if (!plan.usageError.empty()) {
    plan.jobs.clear();
    plan.failures.clear();
    plan.folders.clear();
    plan.earlierOutputs.clear();
    plan.unread.clear();
  }
  return plan;
}
