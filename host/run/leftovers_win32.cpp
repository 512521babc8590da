#include "host/run/leftovers_win32.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <set>

#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/leftovers.h"
#include "host/system/text_win32.h"
#include "settings/settings.h"

namespace {

// Whether the process that made a leftover has ended. This run's own id
// counts as ended: it makes nothing before the sweep, so what carries its
// id was made by an earlier process that had the same id.
bool ProcessGone(uint32_t process) {
  if (process == GetCurrentProcessId()) return true;
  const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!handle) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process (access denied: it is there)
  DWORD status = 0;
  const bool running = !GetExitCodeProcess(handle, &status) || status == STILL_ACTIVE;
  CloseHandle(handle);
  return !running;
}

// Calls `each` with the name and attributes of every entry of `folder`
// (with a trailing separator) that matches `pattern`.
void ForEachEntry(const std::wstring& folder, const wchar_t* pattern,
                  const std::function<void(const std::wstring&, DWORD)>& each) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW((folder + pattern).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") each(name, entry.dwFileAttributes);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Deletes a file only when no handle is open on it: opened exclusively,
// it goes when it is closed.
void DeleteUnlessOpen(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;

// A private settings folder holds the settings file and nothing else; one
// that holds anything more is left as it is.
void RemoveSettingsFolder(const std::wstring& folder) {
  bool onlyOurs = true;
  ForEachEntry(folder + L"\\", L"*", [&](const std::wstring& name, DWORD attributes) {
    if (name != Widen(kSettingsFileName) || (attributes & kNotPlain)) onlyOurs = false;
  });
  if (!onlyOurs) return;
  DeleteUnlessOpen(folder + L"\\" + Widen(kSettingsFileName));
  RemoveDirectoryW(folder.c_str());
}

void RemoveLeftoverSettingsFolders() {
  const std::wstring temp = TemporaryFolder();
  if (temp.empty()) return;
  ForEachEntry(temp, L"qrlhost-*", [&](const std::wstring& name, DWORD attributes) {
    if ((attributes & kNotPlain) != FILE_ATTRIBUTE_DIRECTORY) return;
    const std::optional<uint32_t> process = PrivateFolderProcess(Narrow(name));
    if (process && ProcessGone(*process)) RemoveSettingsFolder(temp + name);
  });
}

void RemoveLeftoverOutputs(const std::wstring& folder) {
  ForEachEntry(folder, L".*.tmp", [&](const std::wstring& name, DWORD attributes) {
    if (attributes & kNotPlain) return;
    const std::optional<uint32_t> process = TemporaryOutputProcess(Narrow(name));
    if (process && ProcessGone(*process)) DeleteUnlessOpen(folder + name);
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
