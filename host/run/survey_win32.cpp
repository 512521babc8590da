#include "host/run/survey_win32.h"

#include <windows.h>

#include <algorithm>

#include "host/run/naming.h"
#include "host/run/naming_validity.h"
#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

std::wstring Folded(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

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

// The entries of one folder, sub-folders and files, without hidden ones.
// False with the system error when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::wstring>* files, std::vector<std::wstring>* folders,
                DWORD* error) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW((Widen(folder.empty() ? ".\\" : JoinPath(folder, "")) + L"*").c_str(),
                                         FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  do {
    const std::wstring name = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || name == L"." || name == L"..") continue;
    (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files)->push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // By name in any case; two names that differ only in case (a
  // case-sensitive folder) in a fixed order.
  const auto byName = [](const std::wstring& a, const std::wstring& b) {
    const std::wstring foldedA = Folded(a), foldedB = Folded(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
  };
  std::sort(files->begin(), files->end(), byName);
  std::sort(folders->begin(), folders->end(), byName);
  return true;
}

// A folder's identity, which every name and link of it shares: its
// volume's serial number and its index there.
struct FolderIdentity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const FolderIdentity& other) const { return volume == other.volume && index == other.index; }
};

bool IdentityOf(const std::string& folder, FolderIdentity* identity) {
  const HANDLE handle = CreateFileW(Widen(folder).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (known) {
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  }
  return known;
}

// The image files under `folder`, each as a path from `top`; sub-folders
// after the files beside them; the folder whose key is `leaveOut` (the
// run's output folder) is not entered. `above` holds the folders on the
// way down to this one (this one last): a sub-folder that is one of them (a
// link back up) is not entered again, and goes into the listing's loops.
bool WalkFolder(const std::string& top, const std::string& below, bool recursive, const std::string& leaveOut,
                std::vector<FolderIdentity>* above,
                InputListing* listing, DWORD* error) {
  std::vector<std::wstring> files, folders;
  if (!ListFolder(JoinPath(top, below), &files, &folders, error)) return false;
  for (const std::wstring& file : files) {
    const std::string name = Narrow(file), relative = below + name;
    if (IsImageFileName(name)) TakeFile(relative, name, JoinPath(top, relative), listing);
  }
  if (!recursive) {
    listing->hasSubfolders = !folders.empty();
    return true;
  }
  for (const std::wstring& sub : folders) {
    const std::string relative = below + Narrow(sub);
    if (const std::string why = WhyNotAWindowsName(Narrow(sub)); !why.empty()) {
      listing->refused.push_back({relative, why + " (a folder: not searched)"});
      continue;
    }
    const std::string next = relative + SeparatorFor(top);
    if (!leaveOut.empty() && FolderKeyOf(JoinPath(top, next)) == leaveOut) continue;  // the run's output folder
    FolderIdentity identity;
    const bool known = IdentityOf(JoinPath(top, relative), &identity);
    if (known && std::find(above->begin(), above->end(), identity) != above->end()) {
      listing->loops.push_back(relative);
      continue;
    }
    if (known) above->push_back(identity);
    DWORD ignored = 0;
    WalkFolder(top, next, true, leaveOut, above, listing, &ignored);
    if (known) above->pop_back();
  }
  return true;
}

void SurveyPattern(const std::string& input, InputListing* listing) {
  const std::string folder = FolderPart(input);
  const std::string wanted = FoldedName(NamePart(input));
  std::vector<std::wstring> files, folders;
  DWORD error = 0;
  if (!ListFolder(folder, &files, &folders, &error) && error != ERROR_FILE_NOT_FOUND) {
    listing->error = ErrorText(error);
    return;
  }
  for (const std::wstring& file : files) {
    if (MatchesPattern(Narrow(Folded(file)), wanted)) TakeFile(Narrow(file), Narrow(file), folder + Narrow(file), listing);
  }
}

}  // namespace

std::string FoldedName(const std::string& name) { return Narrow(Folded(Widen(name))); }

InputListing Survey(const std::string& input, bool recursive, const std::string& leaveOut) {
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
    std::vector<FolderIdentity> above(1);
    if (!IdentityOf(input, &above.front())) above.clear();
    if (!WalkFolder(input, "", recursive, leaveOut.empty() ? "" : FolderKeyOf(leaveOut), &above, &listing, &error)) {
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
