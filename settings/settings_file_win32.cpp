// The settings file through the Windows file calls.
//
// Loading reads up to 24 bytes straight over the record; a missing or
// unopenable file means the defaults. Saving writes the 24 bytes to a
// temporary file in the same folder, flushes it to disk and puts it in the
// old file's place with ReplaceFileA (or MoveFileExA when there is no old
// file), so a failed save leaves the old file as it was. The old file itself
// gets the bytes, written in place and flushed, where a replace cannot work
// but the file takes writing: the folder takes no new file (an editor in a
// protected folder whose installer made the file writable), or another
// program holds the file open sharing reading and writing but not deletion.
// Otherwise the user's settings would be lost at every OK, where writing the
// file over (as the plug-in first did) keeps them.
//
// A replace that fails after the old file is gone leaves the temporary file
// as the only copy: it is renamed into place, or its record written as a new
// file of that name, and when neither works it is kept, and the settings
// dialog names it. A file system without flush support counts as flushed.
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
//   ReplaceFileA fails with its own "rf*.tmp" left in the folder, so such a
//   file is never handed to it: one that cannot be opened for writing is left
//   alone, one that can is written in place.
// - A read-only file opens for writing under Wine as root, and MoveFileExA
//   with MOVEFILE_REPLACE_EXISTING replaces it, where Windows refuses both;
//   ReplaceFileA refuses it (error 5) on both.
// - MOVEFILE_WRITE_THROUGH does nothing under Wine (a plain rename(2));
//   FlushFileBuffers is an fsync(2) of the file. On Windows, too, the flag
//   makes only the rename itself durable, not a file's data, which is why the
//   temporary file is flushed before it takes the old one's place.
#include "settings/settings_file_win32.h"

#include <windows.h>

#include <cstring>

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

// FlushFileBuffers. A file system that keeps nothing to flush (a network
// redirector, a RAM disk) answers ERROR_INVALID_FUNCTION or
// ERROR_NOT_SUPPORTED: the bytes are written as far as it goes, and that
// counts. Any other failure means the bytes may not be on the disk.
bool FlushSettingsFile(HANDLE file) {
  const bool flushed = FlushFileBuffers(SaveFault(kSaveFaultFlush) ? nullptr : file) != 0;
  if (SaveFault(kSaveFaultFlushUnsupported)) SetLastError(ERROR_INVALID_FUNCTION);
  if (flushed && !SaveFault(kSaveFaultFlushUnsupported)) return true;
  const DWORD error = GetLastError();
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// Writes the record from the start of an open file, cuts off whatever
// followed and flushes it all to disk; true when every step worked.
bool WriteWholeFile(HANDLE file, const uint8_t (&bytes)[kSettingsFileSize]) {
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && WriteSettingsBytes(file, bytes, sizeof bytes) &&
         SetEndOfFile(file) && FlushSettingsFile(file);
}

// A new empty file in `folder`, opened for writing, or INVALID_HANDLE_VALUE
// when the folder takes none. Only a file that exists is opened: under Wine
// GetTempFileNameA names a file it could not create. A file that was made but
// cannot be opened is removed again.
HANDLE CreateTemporaryFile(const char* folder, char (&name)[MAX_PATH]) {
  if (SaveFault(kSaveFaultNoTemporaryName) || GetTempFileNameA(folder, "wzq", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = SaveFault(kSaveFaultTemporaryNotOpenable)
                          ? INVALID_HANDLE_VALUE
                          : CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) DeleteFileA(name);
  return file;
}

// Whether a replace can take the old file away: it needs to delete it, which
// a handle of another program forbids unless it shares deletion (most
// programs, the C runtime among them, share reading and writing only).
// Asking for delete access tells beforehand and leaves nothing behind, where
// Wine's ReplaceFileA, failing there, leaves an "rf*.tmp" of its own.
bool CanBeReplaced(const char* path) {
  const HANDLE probe = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

bool RenameFails() {
  return SaveFault(kSaveFaultReplace) || SaveFault(kSaveFaultReplaceLosesOldFileRenameFails) ||
         SaveFault(kSaveFaultReplaceLosesOldFileNothingWorks);
}

// MoveFileExA over whatever has the real name; in a test build, a test can
// make it fail.
bool MoveSettingsFile(const char* temporary, const char* path) {
  if (RenameFails()) return false;
  return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// ReplaceFileA without a backup. The merge of attributes and access rights
// is wanted but not worth the settings: a file whose rights cannot be copied
// is still replaced. In a test build, a test can make it fail, or fail after
// removing the old file.
bool ReplaceSettingsFile(const char* temporary, const char* path) {
  if (SaveFault(kSaveFaultReplace)) return false;
  const struct {
    int fault;
    DWORD error;
  } losses[] = {
      {kSaveFaultReplaceLosesOldFile, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
      {kSaveFaultReplaceLosesOldFile2, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
      {kSaveFaultReplaceLosesOldFileRenameFails, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
      {kSaveFaultReplaceLosesOldFileNothingWorks, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
  };
  for (const auto& loss : losses) {
    if (!SaveFault(loss.fault)) continue;
    DeleteFileA(path);
    SetLastError(loss.error);
    return false;
  }
  return ReplaceFileA(path, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                      nullptr, nullptr) != 0;
}

// The record as a new file of the settings file's name, flushed: the last
// way to put the settings back under their name once the old file is gone.
// A file that could not be written whole is removed again.
bool WriteNewSettingsFile(const char* path, const uint8_t (&bytes)[kSettingsFileSize]) {
  if (SaveFault(kSaveFaultReplaceLosesOldFileNothingWorks)) return false;
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteWholeFile(file, bytes);
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed) DeleteFileA(path);
  return written && closed;
}

// Gives the settings file the old file's kept attributes again, where the
// replace did not (Wine's ReplaceFileA).
void KeepAttributes(const char* path, DWORD old) {
  const DWORD now = GetFileAttributesA(path);
  if (now == INVALID_FILE_ATTRIBUTES || (now & kKeptAttributes) == (old & kKeptAttributes)) return;
  const DWORD attributes = (now & ~(kKeptAttributes | FILE_ATTRIBUTE_NORMAL)) | (old & kKeptAttributes);
  SetFileAttributesA(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Puts the finished temporary file in the settings file's place; true when
// the settings file holds the new record. The temporary file is gone
// afterwards, except when the old file is gone and nothing could give the
// new record its name: `kept` is then set, and the temporary file, the only
// copy of the settings, stays.
bool PutInPlace(const char* temporary, const char* path, DWORD oldAttributes,
                const uint8_t (&bytes)[kSettingsFileSize], bool* kept) {
  *kept = false;
  if (oldAttributes == INVALID_FILE_ATTRIBUTES) {
    if (MoveSettingsFile(temporary, path)) return true;
    DeleteFileA(temporary);
    return false;
  }
  if (ReplaceSettingsFile(temporary, path)) {
    KeepAttributes(path, oldAttributes);
    return true;
  }
  // A replace that failed without touching the old file leaves it as it
  // was. Whatever the error, the old file's name tells.
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileA(temporary);
    return false;
  }
  // The old file is gone (ERROR_UNABLE_TO_MOVE_REPLACEMENT, or
  // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, where Windows keeps it under a name
  // of its own): the temporary file is the only copy. A rename first, then
  // the record written as a new file of that name.
  if (MoveSettingsFile(temporary, path)) {
    KeepAttributes(path, oldAttributes);
    return true;
  }
  if (WriteNewSettingsFile(path, bytes)) {
    KeepAttributes(path, oldAttributes);
    DeleteFileA(temporary);
    return true;
  }
  *kept = true;
  return false;
}

// The temporary file's name within its folder. The name GetTempFileNameA
// made is ASCII ("wzq1A2B.tmp"), so the last byte of '\\' in the path is the
// separator before it, whatever double-byte characters the folder holds.
void CopyFileName(const char* path, char (&name)[kLeftOverNameSize]) {
  const char* separator = strrchr(path, '\\');
  lstrcpynA(name, separator != nullptr ? separator + 1 : path, kLeftOverNameSize);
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
  char leftOver[kLeftOverNameSize];
  return SaveFilterSettings(settings, directory, leftOver);
}

int SaveFilterSettings(const FilterSettings& settings, const char* directory, char (&leftOver)[kLeftOverNameSize]) {
  leftOver[0] = '\0';
  char path[kSettingsPathSize];
  char folder[kSettingsPathSize];
  if (!BuildSettingsPath(directory, path) || !SettingsFolderOf(path, folder, AnsiLeadBytes())) return 0;
  // A read-only settings file stays as it is (see above for Wine).
  const DWORD attributes = GetFileAttributesA(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return 0;
  // So does one that cannot be opened for writing: its access rights forbid
  // it, or another program holds it without sharing writing.
  HANDLE old = INVALID_HANDLE_VALUE;
  if (exists) {
    old = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE) return 0;
  }
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);

  // The old file gets the bytes in place where it cannot be replaced
  // (another program holds it) or the folder takes no new file.
  char temporary[MAX_PATH];
  const bool replaceable = old == INVALID_HANDLE_VALUE || CanBeReplaced(path);
  const HANDLE file = replaceable ? CreateTemporaryFile(folder, temporary) : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    const bool saved = old != INVALID_HANDLE_VALUE && WriteWholeFile(old, bytes);
    const bool closed = old == INVALID_HANDLE_VALUE || CloseHandle(old);
    return saved && closed ? 1 : 0;
  }
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
  const bool written = WriteWholeFile(file, bytes);
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed) {
    DeleteFileA(temporary);
    return 0;
  }
  bool kept = false;
  if (PutInPlace(temporary, path, attributes, bytes, &kept)) return 1;
  if (kept) CopyFileName(temporary, leftOver);
  return 0;
}
