/*
 * Turns a folder name into the byte string the plug-in accepts, and keeps private settings folders
 * for the length of a run. Create makes a folder through MakeTracked, has WriteHeld fill the
 * settings file and keep it open, then derives the plug-in's string with PluginFolderString. The
 * folders are listed in g_folders, which the destructor and RemovePrivateSettingsFolders share
 * under g_foldersLock; whichever comes first removes the folder and its entry. Intact compares the
 * file with the bytes Create encoded, so it has meaning only after Create succeeded.
 */
#include "host/plugin_link/plugin_folder_win32.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <map>

#include "host/plugin_link/folder_string.h"
#include "host/system/files_win32.h"
#include "host/system/lease_win32.h"
#include "host/system/leftovers.h"
#include "host/system/text_win32.h"
#include "settings/ansi_lead_bytes_win32.h"

namespace {

// The private folders in use, with the handle that holds the lease on each
// one's settings file, for an interruption to remove.
std::mutex g_foldersLock;
// An entry owns its handle, and RemoveFolder closes it. The value is INVALID_HANDLE_VALUE from the
// making of the folder until WriteHeld stores the handle it keeps.
std::map<std::wstring, HANDLE> g_folders;
bool g_closed = false;

void RemoveFolder(const std::wstring& folder, HANDLE settings) {
  // The kept handle was opened without delete sharing, so DeleteFileW would fail while it is open,
  // and RemoveDirectoryW takes only an empty folder: hence close, delete, remove, in this order.
  if (settings != INVALID_HANDLE_VALUE) CloseHandle(settings);
  DeleteFileW((folder + L"\\" + Widen(kSettingsFileName)).c_str());
  RemoveDirectoryW(folder.c_str());
}

// Makes the folder, unless the run has been interrupted.
bool MakeTracked(const std::wstring& folder) {
  // The folder is made and listed under one lock, so an interruption either finds it in the map or
  // has already set g_closed. Made outside the lock, it could be left behind.
  std::lock_guard<std::mutex> lock(g_foldersLock);
  if (g_closed) {
    // Create reads the reason with GetLastError; as this one is not ERROR_ALREADY_EXISTS, it gives
    // up instead of trying more names.
    SetLastError(ERROR_OPERATION_ABORTED);
    return false;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
  g_folders[folder] = INVALID_HANDLE_VALUE;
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
  // A failed conversion back leaves this empty, which cannot equal `wide`, as an empty `wide` was
  // refused above.
  std::wstring again(back > 0 ? back : 0, L'\0');
  if (back > 0) MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi->data(), length, again.data(), back);
  return !usedDefault && again == wide;
}

std::wstring ShortNameOf(const std::wstring& path) {
  const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return std::wstring();
  std::wstring name(length, L'\0');
  const DWORD written = GetShortPathNameW(path.c_str(), name.data(), length);
  // The measuring call counts the terminating zero and a successful second call does not: for
  // C:\PLUG they give 8 and 7. A result of `length` or more means the name no longer fits the
  // buffer.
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
  // The file name and its terminating zero must fit behind the folder, whose separator is already
  // counted.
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
  for (const auto& [folder, settings] : g_folders) RemoveFolder(folder, settings);
  g_folders.clear();
}

PrivateSettingsFolder::~PrivateSettingsFolder() {
  if (folder_.empty()) return;
  std::lock_guard<std::mutex> lock(g_foldersLock);
  const auto found = g_folders.find(folder_);
  if (found == g_folders.end()) return;  // removed by an interruption
  RemoveFolder(folder_, found->second);
  g_folders.erase(found);
}

bool PrivateSettingsFolder::Create(const FilterSettings& settings, std::string* why) {
  const std::wstring temp = TemporaryFolder();
  if (temp.empty()) {
    *why = "there is no temporary folder";
    return false;
  }
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const std::string name = PrivateFolderName(RunToken(), static_cast<uint32_t>(InterlockedIncrement(&counter)));
    const std::wstring candidate = temp + Widen(name);
    if (MakeTracked(candidate)) {
      // Set as soon as the folder exists, so that the destructor removes it even if a later step
      // here fails.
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
  EncodeSettings(settings, bytes_);
  if (!WriteHeld(why)) return false;
  std::string problem;
  if (!PluginFolderString(folder_, &ansi_, &problem)) {
    *why = "the temporary folder " + Narrow(folder_) + " cannot be handed to the plug-in: " + problem;
    return false;
  }
  return true;
}

// The settings file, written and then kept open for as long as the folder
// lives, its lease held all the while, so that no sweep of another machine
// takes it for a dead run's: the handle that writes it takes the lease
// first, and the one kept, for reading only and not shared for deletion
// (the plug-in reads it, denying writers), takes its own before the first
// lets go.
bool PrivateSettingsFolder::WriteHeld(std::string* why) {
  const std::wstring file = folder_ + L"\\" + Widen(kSettingsFileName);
  DWORD error = 0;
  const HANDLE writer = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = writer != INVALID_HANDLE_VALUE && HoldLease(writer, 0, &error);
  DWORD written = 0;
  if (ok) ok = WriteFile(writer, bytes_, sizeof bytes_, &written, nullptr) && written == sizeof bytes_;
  HANDLE kept = INVALID_HANDLE_VALUE;
  if (ok) {
    // Write sharing is needed because the writer is still open with write access; without it this
    // open would fail.
    kept = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = kept != INVALID_HANDLE_VALUE && HoldLease(kept, 1, &error);
  }
  if (!ok && error != ERROR_LOCK_VIOLATION) error = GetLastError();
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  if (kept != INVALID_HANDLE_VALUE) {
    // From here the map owns the handle. It is stored even when its lease failed, so that
    // RemoveFolder can close it before deleting the file.
    std::lock_guard<std::mutex> lock(g_foldersLock);
    g_folders[folder_] = kept;
  }
  if (!ok) *why = "cannot write " + Narrow(file) + ": " + ErrorText(error);
  return ok;
}

bool PrivateSettingsFolder::Intact(std::string* why) const {
  const std::wstring file = folder_ + L"\\" + Widen(kSettingsFileName);
  std::vector<uint8_t> now;
  DWORD error = 0;
  // One byte more than was written is asked for, so that a file that has grown shows a different
  // size instead of matching on its start.
  if (!ReadFileStart(file, sizeof bytes_ + 1, &now, &error)) {
    *why = "the private settings file " + Narrow(file) + " was removed while the run used it (" + ErrorText(error) + ")";
    return false;
  }
  if (now.size() != sizeof bytes_ || memcmp(now.data(), bytes_, sizeof bytes_) != 0) {
    *why = "the private settings file " + Narrow(file) + " was changed while the run used it";
    return false;
  }
  return true;
}
