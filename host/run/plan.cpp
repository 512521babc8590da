#include "host/run/plan.h"

#include <map>
#include <set>

#include "host/run/naming.h"
#include "host/run/naming_validity.h"
#include "host/run/paths.h"

namespace {

// Why an INPUT that names a file cannot be read: its name, when Windows
// cannot hold it (it may then seem missing), else what the survey found.
std::string CannotRead(const InputListing& listing) {
  const std::string why = WhyNotAWindowsPath(listing.input);
  return "cannot read " + listing.input + ": " + (why.empty() ? listing.error : why);
}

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

// A failure for each name of `listing` that Windows cannot hold.
void RefuseNames(const InputListing& listing, Plan* plan) {
  for (const RefusedName& name : listing.refused) {
    plan->failures.push_back("cannot read " + ShownName(listing, {name.relative, ""}) + ": " + name.why);
  }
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
  if (const std::string why = WhyNotAWindowsPath(request.output); !toStandardOutput && !why.empty()) {
    plan->usageError = "will not write " + request.output + ": " + why;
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
  RefuseNames(listing, plan);
  if (listing.files.empty()) {
    if (listing.refused.empty()) plan->failures.push_back(NothingIn(listing, request.recursive));
    return;
  }
  if (listing.kind == InputListing::Kind::kFile && !WhyNotAWindowsPath(listing.input).empty()) {
    return plan->failures.push_back(CannotRead(listing));
  }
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

// The folder a path lies in, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::string folder = FolderPart(path);
  return folder.empty() ? "." : folder;
}

// For --keep-folders: the folder `folder` as a path from the current one,
// ending in a separator ("" for the current folder itself); false when it
// lies outside the current folder.
bool FolderFromHere(const std::string& folder, const FileSystemAnswers& answers, std::string* relative) {
  const std::string hereKey = FolderKey(answers.keyOf(".")), thereKey = FolderKey(answers.keyOf(folder));
  relative->clear();
  if (thereKey == hereKey) return true;
  if (!IsInside(thereKey, hereKey)) return false;
  std::string here = answers.fullPath("."), there = answers.fullPath(folder);
  while (EndsInSeparator(here)) here.pop_back();
  while (EndsInSeparator(there)) there.pop_back();
  *relative = there.substr(here.size() + 1) + SeparatorFor(there);
  return true;
}

// What a usage error about two outputs of one name suggests.
std::string CollisionAdvice(const PlannedJob& first, const PlannedJob& second, const PlanRequest& request,
                            const FileSystemAnswers& answers) {
  if (first.input != second.input && answers.keyOf(first.input) == answers.keyOf(second.input)) {
    return "their names differ only in case, which a Windows folder takes as one name: rename one of them";
  }
  if (!request.keepFolders && FolderKey(answers.keyOf(FolderOf(first.input))) !=
                                  FolderKey(answers.keyOf(FolderOf(second.input)))) {
    return "they lie in different folders: --keep-folders writes each under its own folder in " + request.outDir;
  }
  return "give them apart, or another --format";
}

// What the inputs of a run with -d have found so far.
struct ManyState {
  std::set<std::string> allKeys, folders;
  std::map<std::string, std::vector<std::string>> taken;  // the inputs planned, by key
  std::string outKey;
  std::vector<std::string> outputKeys;
  std::string ownInput;  // the first input that would be its own output
};

// Whether `shown` is a file no input has yielded yet: the same file
// through two inputs (a folder and a pattern) is done once, while two files
// of one key (names that differ only in case, in a case-sensitive folder)
// are both done.
bool FirstTime(const std::string& shown, const std::string& key, const FileSystemAnswers& answers,
               std::map<std::string, std::vector<std::string>>* taken) {
  std::vector<std::string>& names = (*taken)[key];
  for (const std::string& name : names) {
    if (name == shown || !answers.sameFile || answers.sameFile(name, shown)) return false;
  }
  names.push_back(shown);
  return true;
}

// The folder under -d that the output of `shown` goes to, or nothing
// (with a failure said) when --keep-folders cannot place it.
std::optional<std::string> OutputFolder(const PlanRequest& request, const InputListing& listing,
                                        const FoundFile& file, const std::string& shown,
                                        const FileSystemAnswers& answers, Plan* plan) {
  if (request.besideInputs) return FolderPart(shown);
  if (!request.keepFolders) {
    // Sub-folders of a folder input are mirrored under the output folder.
    return JoinPath(request.outDir, listing.kind == InputListing::Kind::kFolder ? FolderPart(file.relative) : "");
  }
  std::string below;
  if (!FolderFromHere(FolderOf(shown), answers, &below)) {
    plan->failures.push_back("cannot place " + shown + " under " + request.outDir +
                             ": --keep-folders keeps the folders from the current folder, and it lies outside it");
    return std::nullopt;
  }
  return JoinPath(request.outDir, below);
}

void PlanFile(const PlanRequest& request, const InputListing& listing, const FoundFile& file,
              const FileSystemAnswers& answers, ManyState* state, Plan* plan) {
  const std::string shown = ShownName(listing, file);
  if (!FirstTime(shown, file.key, answers, &state->taken)) return;
  if (listing.kind == InputListing::Kind::kFile && !WhyNotAWindowsPath(shown).empty()) {
    return plan->failures.push_back(CannotRead(listing));
  }
  const std::optional<std::string> folder = OutputFolder(request, listing, file, shown, answers, plan);
  if (!folder) return;
  // An earlier output of this --suffix lies where this run writes.
  if (!request.suffix.empty() && listing.kind != InputListing::Kind::kFile &&
      FolderKey(answers.keyOf(*folder)) == FolderKey(answers.keyOf(FolderOf(shown)))) {
    if (const std::optional<std::string> source = MadeFrom(shown, request.suffix, state->allKeys, answers)) {
      return plan->earlierOutputs.push_back({shown, *source});
    }
  }
  const std::optional<std::string> name = OutputNameOf(request, shown, plan);
  if (!name) return;
  if (const std::string why = WhyNotAWindowsName(*name); !why.empty()) {
    return plan->failures.push_back("cannot write " + JoinPath(*folder, *name) + " for " + shown + ": " + why);
  }
  const OutputFormat format = request.format ? *request.format : *FormatFromFileName(*name);
  plan->jobs.push_back({shown, JoinPath(*folder, *name), format});
  state->outputKeys.push_back(answers.keyOf(plan->jobs.back().output));
  if (state->outputKeys.back() == file.key && state->ownInput.empty()) state->ownInput = shown;
  if (!request.besideInputs && state->folders.insert(FolderKey(answers.keyOf(*folder))).second) {
    plan->folders.push_back(*folder);
  }
}

// One INPUT of a run with -d; false when it makes the run a usage error.
bool PlanListing(const PlanRequest& request, const InputListing& listing, const FileSystemAnswers& answers,
                 ManyState* state, Plan* plan) {
  if (listing.kind == InputListing::Kind::kStandardInput) {
    plan->usageError = "- (standard input) has no name to write under in " + request.outDir +
                       ": filter it with -o OUTPUT";
    return false;
  }
  if (listing.kind == InputListing::Kind::kNotFound) {
    plan->failures.push_back(CannotRead(listing));
    return true;
  }
  if (listing.files.empty() && listing.refused.empty()) plan->failures.push_back(NothingIn(listing, request.recursive));
  RefuseNames(listing, plan);
  for (const std::string& loop : listing.loops) {
    plan->warnings.push_back(JoinPath(listing.input, loop) + " leads back to a folder it lies in; not searched again");
  }
  // The output folder inside a folder INPUT is never read as input.
  const bool holdsOutput = listing.kind == InputListing::Kind::kFolder && !state->outKey.empty() &&
                           IsInside(state->outKey, answers.keyOf(listing.input));
  for (const FoundFile& file : listing.files) {
    if (holdsOutput && IsInside(file.key, state->outKey)) continue;
    PlanFile(request, listing, file, answers, state, plan);
  }
  return true;
}

void PlanMany(const PlanRequest& request, const std::vector<InputListing>& listings, const FileSystemAnswers& answers,
              Plan* plan) {
  if (const std::string why = WhyNotAWindowsPath(request.outDir); !request.besideInputs && !why.empty()) {
    plan->usageError = "-d " + request.outDir + " cannot be made: " + why;
    return;
  }
  ManyState state;
  for (const InputListing& listing : listings) {
    for (const FoundFile& file : listing.files) state.allKeys.insert(file.key);
  }
  if (!request.besideInputs) state.outKey = answers.keyOf(request.outDir);
  for (const InputListing& listing : listings) {
    if (!PlanListing(request, listing, answers, &state, plan)) return;
  }
  if (!state.ownInput.empty()) {
    plan->usageError = "-d " + request.outDir + " is the folder of the input " + state.ownInput +
                       ", whose output there would replace it; give --suffix (--suffix -grid writes "
                       "a-grid.jpg beside a.jpg) or another -d";
    return;
  }
  if (const auto twice = FirstDuplicate(state.outputKeys)) {
    const PlannedJob& first = plan->jobs[twice->first];
    const PlannedJob& second = plan->jobs[twice->second];
    plan->usageError = first.input + " and " + second.input + " would both be written as " + first.output +
                       "; nothing was written (" + CollisionAdvice(first, second, request, answers) + ")";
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
