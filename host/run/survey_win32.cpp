#include "host/run/survey_win32.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "host/run/naming.h"
#include "host/run/naming_validity.h"
#include "host/run/paths.h"
#include "host/run/survey_folder_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

std::string KeyOf(const std::string& path) { return Narrow(Folded(FullPathOf(Widen(path)))); }

// A folder's key without the separator it may end in.
std::string FolderKeyOf(const std::string& path) {
  std::string key = KeyOf(path);
  while (!key.empty() && (key.back() == '\\' || key.back() == '/')) key.pop_back();
  return key;
}

// A file a folder or a pattern yields, or refuses when Windows cannot hold
// its name (nothing is made for it).
void TakeFile(const std::string& relative, const std::string& name, const std::string& path, InputListing* listing) {
  if (const std::string why = WhyNotAWindowsName(name); !why.empty()) {
    listing->refused.push_back({relative, why});
  } else {
    listing->files.push_back({relative, KeyOf(path)});
  }
}

// The walk down one folder INPUT.
struct Walk {
  std::string top;
  bool recursive = false;
  std::string leaveOut;  // the key of the run's output folder, which is not entered
  const SurveyProgress* progress = nullptr;
  InputListing* listing = nullptr;
  size_t folders = 0;  // listed so far
};

// One folder on the way down: its sub-folders, and the next to enter.
struct Level {
  std::unique_ptr<WalkedFolder> folder;
  std::string below;  // its path from the top, ending in a separator ("" for the top)
  uint64_t index = 0;  // its index on its volume, as its parent's listing gave it
  std::vector<FolderEntry> folders;
  size_t next = 0;
};

// Lists `level`'s folder: its image files into the listing, its
// sub-folders into the level. False with the system error.
bool ListLevel(Walk* walk, Level* level, DWORD* error) {
  std::vector<std::wstring> files;
  if (!level->folder->List(&files, &level->folders, error)) return false;
  for (const std::wstring& file : files) {
    const std::string name = Narrow(file), relative = level->below + name;
    if (IsImageFileName(name)) TakeFile(relative, name, JoinPath(walk->top, relative), walk->listing);
  }
  ++walk->folders;
  if (*walk->progress) (*walk->progress)(walk->folders, walk->listing->files.size());
  return true;
}

// Whether `folder`, listed with `index`, is one of the folders on the way
// down to it (a link back up). The index from the listings rules out all
// but a folder of the same index, whose whole identity is then compared.
bool LeadsBack(const WalkedFolder& folder, uint64_t index, const std::vector<std::unique_ptr<Level>>& way) {
  FolderIdentity identity, other;
  bool known = false;
  for (const std::unique_ptr<Level>& level : way) {
    if (level->index != index) continue;
    if (!known && !(known = folder.Identity(&identity))) return false;
    if (level->folder->Identity(&other) && other == identity) return true;
  }
  return false;
}

// The level for `entry` inside the last folder of `way`, or nothing when it
// is not entered: a name Windows cannot hold (refused), the run's output
// folder, a link back to a folder on the way (a loop), or one that cannot
// be opened or listed.
std::unique_ptr<Level> Enter(Walk* walk, const FolderEntry& entry, const std::vector<std::unique_ptr<Level>>& way) {
  const Level& parent = *way.back();
  const std::string relative = parent.below + Narrow(entry.name);
  if (const std::string why = WhyNotAWindowsName(Narrow(entry.name)); !why.empty()) {
    walk->listing->refused.push_back({relative, why + " (a folder: not searched)"});
    return nullptr;
  }
  auto level = std::make_unique<Level>();
  level->below = relative + SeparatorFor(walk->top);
  level->index = entry.index;
  if (!walk->leaveOut.empty() && FolderKeyOf(JoinPath(walk->top, level->below)) == walk->leaveOut) return nullptr;
  level->folder = std::make_unique<WalkedFolder>();
  DWORD ignored = 0;
  if (!level->folder->OpenInside(*parent.folder, entry.name, &ignored)) return nullptr;
  if (LeadsBack(*level->folder, entry.index, way)) {
    walk->listing->loops.push_back(relative);
    return nullptr;
  }
  return ListLevel(walk, level.get(), &ignored) ? std::move(level) : nullptr;
}

// The image files under the top folder, each as a path from it; sub-folders
// after the files beside them, depth first. Each folder is opened from its
// parent's handle, so that no path is resolved again at each level.
bool WalkFolders(Walk* walk, DWORD* error) {
  std::vector<std::unique_ptr<Level>> way;
  way.push_back(std::make_unique<Level>());
  way[0]->folder = std::make_unique<WalkedFolder>();
  if (!way[0]->folder->Open(walk->top, error) || !ListLevel(walk, way[0].get(), error)) return false;
  if (!walk->recursive) {
    walk->listing->hasSubfolders = !way[0]->folders.empty();
    return true;
  }
  FolderIdentity top;
  if (way[0]->folder->Identity(&top)) way[0]->index = top.index;
  while (!way.empty()) {
    Level& level = *way.back();
    if (level.next == level.folders.size()) {
      way.pop_back();
      continue;
    }
    std::unique_ptr<Level> inner = Enter(walk, level.folders[level.next++], way);
    if (inner) way.push_back(std::move(inner));
  }
  return true;
}

void SurveyPattern(const std::string& input, InputListing* listing) {
  const std::string folder = FolderPart(input);
  const std::string wanted = FoldedName(NamePart(input));
  std::vector<std::wstring> files;
  std::vector<FolderEntry> folders;
  DWORD error = 0;
  WalkedFolder listed;
  if (!listed.Open(folder, &error)) {
    listing->error = ErrorText(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);  // the folder is missing
    return;
  }
  if (!listed.List(&files, &folders, &error)) {
    listing->error = ErrorText(error);
    return;
  }
  for (const std::wstring& file : files) {
    if (MatchesPattern(Narrow(Folded(file)), wanted)) TakeFile(Narrow(file), Narrow(file), folder + Narrow(file), listing);
  }
}

}  // namespace

std::string FoldedName(const std::string& name) { return Narrow(Folded(Widen(name))); }

InputListing Survey(const std::string& input, bool recursive, const std::string& leaveOut,
                    const SurveyProgress& progress) {
  InputListing listing;
  listing.input = input;
  if (input == "-") {
    listing.kind = InputListing::Kind::kStandardInput;
    return listing;
  }
  if (HasWildcard(input)) {
    listing.kind = InputListing::Kind::kPattern;
    SurveyPattern(input, &listing);
    return listing;
  }
  if (IsFolder(Widen(input))) {
    listing.kind = InputListing::Kind::kFolder;
    DWORD error = 0;
    Walk walk{input, recursive, leaveOut.empty() ? "" : FolderKeyOf(leaveOut), &progress, &listing};
    if (!WalkFolders(&walk, &error)) {
      listing.kind = InputListing::Kind::kNotFound;
      listing.error = ErrorText(error);
    }
    return listing;
  }
  if (GetFileAttributesW(Widen(input).c_str()) == INVALID_FILE_ATTRIBUTES) {
    listing.kind = InputListing::Kind::kNotFound;
    listing.error = ErrorText(GetLastError());
    return listing;
  }
  listing.files.push_back({"", KeyOf(input)});
  return listing;
}

FileSystemAnswers FileSystemAnswersHere() {
  return {KeyOf, [](const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; },
          [](const std::string& path) { return Narrow(FullPathOf(Widen(path))); },
          [](const std::string& a, const std::string& b) { return SameFile(Widen(a), Widen(b)); }};
}

bool NamesFolder(const std::string& path) { return !path.empty() && IsFolder(Widen(path)); }
