#include "host/plugin_link/plugin_folder_win32.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <set>

#include "host/plugin_link/folder_string.h"
#include "host/system/files_win32.h"
#include "host/system/leftovers.h"
#include "host/system/text_win32.h"
#include "settings/ansi_lead_bytes_win32.h"

namespace {

// The private folders in use, for an interruption to remove.
std::mutex g_foldersLock;
std::set<std::wstring> g_folders;
bool g_closed = false;

void RemoveFolder(const std::wstring& folder) {
  DeleteFileW((folder + L"\\" + Widen(kSettingsFileName)).c_str());
  RemoveDirectoryW(folder.c_str());
}

// Makes the folder, unless the run has been interrupted.
bool MakeTracked(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_foldersLock);
  if (g_closed) {
    SetLastError(ERROR_OPERATION_ABORTED);
    return false;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
  g_folders.insert(folder);
  return true;
}

// The ANSI form of `wide`, only when it converts back to the same text (no
// character dropped or replaced by a look-alike).
bool ToAnsiExactly(const std::wstring& wide, std::string* ansi) {
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  ansi->assign(length, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi->data(), length,
                      nullptr, &usedDefault);
  const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi->data(), length, nullptr, 0);
  std::wstring again(back > 0 ? back : 0, L'\0');
  if (back > 0) MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi->data(), length, again.data(), back);
  return !usedDefault && again == wide;
}

std::wstring ShortNameOf(const std::wstring& path) {
  const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return std::wstring();
  std::wstring name(length, L'\0');
  const DWORD written = GetShortPathNameW(path.c_str(), name.data(), length);
  if (written == 0 || written >= length) return std::wstring();
  name.resize(written);
  return name;
}

}  // namespace

bool PluginFolderString(const std::wstring& folder, std::string* ansi, std::string* why) {
  const std::wstring full = FullPathOf(folder);
  if (!IsFolder(full)) {
    *why = "there is no such folder";
    return false;
  }
  if (!ToAnsiExactly(full, ansi)) {
    const std::wstring shortName = ShortNameOf(full);
    if (shortName.empty() || !ToAnsiExactly(shortName, ansi)) {
      *why = "its name cannot be written in the system code page (" + std::to_string(GetACP()) +
             ") that the plug-in uses, and it has no short name";
      return false;
    }
  }
  *ansi = WithSeparator(*ansi, AnsiLeadBytes());
  if (ansi->size() + strlen(kSettingsFileName) + 1 > kSettingsPathSize) {
    *why = "its name is longer than the plug-in takes (" + std::to_string(kSettingsPathSize - 1 - strlen(kSettingsFileName)) +
           " bytes)";
    return false;
  }
  return true;
}

void RemovePrivateSettingsFolders() {
  std::lock_guard<std::mutex> lock(g_foldersLock);
  g_closed = true;
  for (const std::wstring& folder : g_folders) RemoveFolder(folder);
  g_folders.clear();
}

PrivateSettingsFolder::~PrivateSettingsFolder() {
  if (folder_.empty()) return;
  std::lock_guard<std::mutex> lock(g_foldersLock);
  RemoveFolder(folder_);
  g_folders.erase(folder_);
}

bool PrivateSettingsFolder::Create(const FilterSettings& settings, std::string* why) {
  const std::wstring temp = TemporaryFolder();
  if (temp.empty()) {
    *why = "there is no temporary folder";
    return false;
  }
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const std::string name = PrivateFolderName(GetCurrentProcessId(), static_cast<uint32_t>(InterlockedIncrement(&counter)));
    const std::wstring candidate = temp + Widen(name);
    if (MakeTracked(candidate)) {
      folder_ = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      *why = "cannot make a folder in " + Narrow(temp) + ": " + ErrorText(GetLastError());
      return false;
    }
  }
  if (folder_.empty()) {
    *why = "cannot make a folder in " + Narrow(temp);
    return false;
  }
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
  const std::wstring file = folder_ + L"\\" + Widen(kSettingsFileName);
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok = handle != INVALID_HANDLE_VALUE && WriteFile(handle, bytes, sizeof bytes, &written, nullptr) &&
                  written == sizeof bytes;
  const DWORD error = GetLastError();
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!ok) {
    *why = "cannot write " + Narrow(file) + ": " + ErrorText(error);
    return false;
  }
  std::string problem;
  if (!PluginFolderString(folder_, &ansi_, &problem)) {
    *why = "the temporary folder " + Narrow(folder_) + " cannot be handed to the plug-in: " + problem;
    return false;
  }
  return true;
}
