#include "host/run/leftovers_win32.h"

#include <windows.h>

#include <functional>
#include <set>

#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/lease_win32.h"
#include "host/system/leftovers.h"
#include "host/system/text_win32.h"
#include "settings/settings.h"

namespace {

// An empty private folder is a run's only between making it and its file:
// one this old is a dead run's (in 100 ns units: an hour).
constexpr uint64_t kEmptyFolderAge = 36000000000ull;

uint64_t Ticks(const FILETIME& time) { return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

// Calls `each` with every entry of `folder` (with a trailing separator)
// that matches `pattern`.
void ForEachEntry(const std::wstring& folder, const wchar_t* pattern,
                  const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW((folder + pattern).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") each(entry);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Removes `folder` + `name` when it is proven a dead run's: opened without
// following a link, it is a plain file whose final path is its own, and its
// lease is free. Removed while this run holds the lease.
bool RemoveIfDead(const std::wstring& folder, const std::wstring& finalFolder, const std::wstring& name) {
  const HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LeftoverFacts facts;
  facts.plainFile = IsPlainFile(file);
  facts.ownPath = IsAt(file, finalFolder, name);
  if (facts.plainFile && facts.ownPath) facts.lease = ProbeLease(file);
  bool removed = false;
  if (MayRemoveLeftover(facts)) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    removed = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(file);
  return removed;
}

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;

// A private settings folder holds the settings file and nothing else; one
// that holds anything more is left as it is.
void RemoveSettingsFolder(const std::wstring& folder, const FILETIME& written) {
  bool onlyOurs = true, empty = true;
  ForEachEntry(folder + L"\\", L"*", [&](const WIN32_FIND_DATAW& entry) {
    empty = false;
    if (entry.cFileName != Widen(kSettingsFileName) || (entry.dwFileAttributes & kNotPlain)) onlyOurs = false;
  });
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  if (empty && Ticks(now) - Ticks(written) < kEmptyFolderAge) return;
  if (!empty && (!onlyOurs || !RemoveIfDead(folder + L"\\", FinalFolderPath(folder), Widen(kSettingsFileName)))) return;
  // The settings file is gone once the last handle on it closes: another
  // run sweeping at the same moment may hold one for a moment still, and
  // the folder, proven dead, is ours to remove when it lets go.
  for (int tries = 0; !RemoveDirectoryW(folder.c_str()) && GetLastError() == ERROR_DIR_NOT_EMPTY && tries < 50; ++tries) {
    Sleep(10);
  }
}

void RemoveLeftoverSettingsFolders() {
  const std::wstring temp = TemporaryFolder();
  if (temp.empty()) return;
  ForEachEntry(temp, L"qrlhost-*", [&](const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & kNotPlain) != FILE_ATTRIBUTE_DIRECTORY) return;
    if (PrivateFolderTag(Narrow(entry.cFileName))) RemoveSettingsFolder(temp + entry.cFileName, entry.ftLastWriteTime);
  });
}

void RemoveLeftoverOutputs(const std::wstring& folder) {
  const std::wstring finalFolder = FinalFolderPath(folder);
  ForEachEntry(folder, L".*.tmp", [&](const WIN32_FIND_DATAW& entry) {
    if (!(entry.dwFileAttributes & kNotPlain) && TemporaryOutputTag(Narrow(entry.cFileName))) {
      RemoveIfDead(folder, finalFolder, entry.cFileName);
    }
  });
}

}  // namespace

void RemoveLeftovers(const std::vector<std::string>& outputs) {
  RemoveLeftoverSettingsFolders();
  std::set<std::wstring> done;
  for (const std::string& output : outputs) {
    std::wstring folder = FullPathOf(Widen(FolderPart(output).empty() ? std::string(".\\") : FolderPart(output)));
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    std::wstring key = folder;
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    if (done.insert(key).second) RemoveLeftoverOutputs(folder);
  }
}
