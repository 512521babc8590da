// The settings file through the Windows file calls.
//
// Loading reads up to 24 bytes straight over the record; a missing or
// unopenable file means the defaults. Saving writes the 24 bytes to a
// temporary file in the same folder, flushes it to disk and puts it in the
// old file's place with ReplaceFileA (or MoveFileExA when there is no old
// file), so a failed save leaves the old file as it was. A folder that takes
// no new file but holds a settings file that takes writing (an editor in a
// protected folder whose installer made the file writable) gets the bytes
// written into the old file itself: otherwise the user's settings would be
// lost at every OK.
//
// Where Wine differs from Windows here (Wine 8, measured):
// - GetTempFileNameA, in a folder that takes no new file, returns a number
//   (with error 2 or 5) although it created nothing; Windows returns 0. The
//   temporary file is therefore opened as an existing file before use.
// - ReplaceFileA ignores its flags and merges nothing: it renames the old
//   file to a temporary "rf*.tmp" of its own, deletes that, and renames the
//   new file into place, which keeps the new file's attributes and gives it
//   no access rights of the old one. The old attributes are put back here.
//   When the old file is held open without FILE_SHARE_DELETE, Wine's
//   ReplaceFileA fails with its own "rf*.tmp" left in the folder, so a file
//   that cannot be opened for writing is never handed to it.
// - A read-only file opens for writing under Wine as root, and MoveFileExA
//   with MOVEFILE_REPLACE_EXISTING replaces it, where Windows refuses both;
//   ReplaceFileA refuses it (error 5) on both.
// - MOVEFILE_WRITE_THROUGH does nothing under Wine (a plain rename(2));
//   FlushFileBuffers is an fsync(2) of the file. On Windows, too, the flag
//   makes only the rename itself durable, not a file's data, which is why the
//   temporary file is flushed before it takes the old one's place.
#include "settings/settings_file_win32.h"

#include <windows.h>

#ifdef WZ_TEST_HOOKS
int g_settingsSaveFaultForTest = kSaveFaultNone;
#endif

namespace {

// The record every entry call loads over (all zero at load).
FilterSettings g_filterSettings = {0, 0, 0, 0, 0, 0};

// Attributes of the old file that the new one takes over; the archive bit is
// left to the file system, which sets it for new content.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool SaveFault(int fault) {
#ifdef WZ_TEST_HOOKS
  return g_settingsSaveFaultForTest == fault;
#else
  (void)fault;
  return false;
#endif
}

// WriteFile; in a test build, a test can make the write fail, and then only
// the first half of the bytes reaches the file and the call reports an error.
bool WriteSettingsBytes(HANDLE file, const uint8_t* bytes, DWORD count) {
  DWORD written = 0;
  if (SaveFault(kSaveFaultWrite)) {
    WriteFile(file, bytes, count / 2, &written, nullptr);
    return false;
  }
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// Writes the record from the start of an open file, cuts off whatever
// followed and flushes it all to disk; true when every step worked.
bool WriteWholeFile(HANDLE file, const uint8_t (&bytes)[kSettingsFileSize]) {
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && WriteSettingsBytes(file, bytes, sizeof bytes) &&
         SetEndOfFile(file) && FlushFileBuffers(file);
}

// A new empty file in `folder`, opened for writing, or INVALID_HANDLE_VALUE
// when the folder takes none. Only a file that exists is opened: under Wine
// GetTempFileNameA names a file it could not create.
HANDLE CreateTemporaryFile(const char* folder, char (&name)[MAX_PATH]) {
  if (SaveFault(kSaveFaultNoTemporaryName) || GetTempFileNameA(folder, "wzq", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) DeleteFileA(name);
  return file;
}

// MoveFileExA over whatever has the real name; in a test build, a test can
// make it fail.
bool MoveSettingsFile(const char* temporary, const char* path) {
  if (SaveFault(kSaveFaultReplace)) return false;
  return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// ReplaceFileA without a backup. The merge of attributes and access rights
// is wanted but not worth the settings: a file whose rights cannot be copied
// is still replaced. In a test build, a test can make it fail, or fail after
// removing the old file.
bool ReplaceSettingsFile(const char* temporary, const char* path) {
  if (SaveFault(kSaveFaultReplace)) return false;
  if (SaveFault(kSaveFaultReplaceLosesOldFile)) {
    DeleteFileA(path);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return false;
  }
  return ReplaceFileA(path, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                      nullptr, nullptr) != 0;
}

// Gives the settings file the old file's kept attributes again, where the
// replace did not (Wine's ReplaceFileA).
void KeepAttributes(const char* path, DWORD old) {
  const DWORD now = GetFileAttributesA(path);
  if (now == INVALID_FILE_ATTRIBUTES || (now & kKeptAttributes) == (old & kKeptAttributes)) return;
  const DWORD attributes = (now & ~(kKeptAttributes | FILE_ATTRIBUTE_NORMAL)) | (old & kKeptAttributes);
  SetFileAttributesA(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Puts the finished temporary file in the settings file's place.
bool PutInPlace(const char* temporary, const char* path, DWORD oldAttributes) {
  if (oldAttributes == INVALID_FILE_ATTRIBUTES) return MoveSettingsFile(temporary, path);
  if (ReplaceSettingsFile(temporary, path)) {
    KeepAttributes(path, oldAttributes);
    return true;
  }
  // The old file is gone and the new one still has its temporary name: a
  // rename is all that is left to do.
  return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
         GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && MoveSettingsFile(temporary, path);
}

}  // namespace

FilterSettings LoadFilterSettings(const char* directory) {
  LoadSettings(&g_filterSettings, directory);
  return g_filterSettings;
}

void KeepFilterSettings(const FilterSettings& settings) { g_filterSettings = settings; }

int LoadSettings(FilterSettings* settings, const char* directory) {
  char path[kSettingsPathSize];
  HFILE file = HFILE_ERROR;
  if (BuildSettingsPath(directory, path)) file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) {
    *settings = kDefaultSettings;
    return 1;
  }
  uint8_t bytes[kSettingsFileSize];
  const UINT count = _lread(file, bytes, sizeof bytes);
  _lclose(file);
  if (count != static_cast<UINT>(HFILE_ERROR)) ApplySettingsBytes(settings, bytes, count);
  return 1;
}

int SaveSettings(const FilterSettings& settings, const char* directory) {
  char path[kSettingsPathSize];
  char folder[kSettingsPathSize];
  if (!BuildSettingsPath(directory, path) || !SettingsFolderOf(path, folder, AnsiLeadBytes())) return 0;
  // A read-only settings file stays as it is (see above for Wine).
  const DWORD attributes = GetFileAttributesA(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return 0;
  // So does one that cannot be opened for writing: its access rights forbid
  // it, or another program holds it.
  HANDLE old = INVALID_HANDLE_VALUE;
  if (exists) {
    old = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE) return 0;
  }
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);

  char temporary[MAX_PATH];
  const HANDLE file = CreateTemporaryFile(folder, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    // The folder takes no new file: the old file gets the bytes in place.
    const bool saved = old != INVALID_HANDLE_VALUE && WriteWholeFile(old, bytes);
    const bool closed = old == INVALID_HANDLE_VALUE || CloseHandle(old);
    return saved && closed ? 1 : 0;
  }
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
  const bool written = WriteWholeFile(file, bytes);
  const bool closed = CloseHandle(file) != 0;
  const bool saved = written && closed && PutInPlace(temporary, path, attributes);
  if (!saved) DeleteFileA(temporary);
  return saved ? 1 : 0;
}
