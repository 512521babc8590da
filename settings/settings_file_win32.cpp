// The settings file through the classic Windows file calls.
//
// Loading reads up to 24 bytes straight over the record; a missing or
// unopenable file means the defaults. Saving never writes over the old file
// in place: the 24 bytes go to a temporary file in the same folder, which then
// replaces the old one in one step, so a failed save leaves it as it was.
#include "settings/settings_file_win32.h"

#include <windows.h>

#include "settings/settings.h"

int g_settingsSaveFaultForTest = kSaveFaultNone;

namespace {

// _lwrite, unless a test has made the write fail: then only the first half
// of the bytes reaches the file and the call reports an error.
UINT WriteSettingsBytes(HFILE file, const uint8_t* bytes, UINT count) {
  if (g_settingsSaveFaultForTest == kSaveFaultWrite) {
    _lwrite(file, reinterpret_cast<LPCCH>(bytes), count / 2);
    return static_cast<UINT>(HFILE_ERROR);
  }
  return _lwrite(file, reinterpret_cast<LPCCH>(bytes), count);
}

// MoveFileExA over the real file, unless a test has made the replace fail.
bool ReplaceSettingsFile(const char* temporary, const char* path) {
  if (g_settingsSaveFaultForTest == kSaveFaultReplace) return false;
  return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

int LoadSettings(const char* directory) {
  char path[kSettingsPathSize];
  HFILE file = HFILE_ERROR;
  if (BuildSettingsPath(directory, path)) file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) {
    g_filterSettings = kDefaultSettings;
    return 1;
  }
  uint8_t bytes[kSettingsFileSize];
  const UINT count = _lread(file, bytes, sizeof bytes);
  _lclose(file);
  if (count != static_cast<UINT>(HFILE_ERROR)) ApplySettingsBytes(&g_filterSettings, bytes, count);
  return 1;
}

int SaveSettings(const char* directory) {
  char path[kSettingsPathSize];
  char folder[kSettingsPathSize];
  if (!BuildSettingsPath(directory, path) || !SettingsFolderOf(path, folder)) return 0;
  // A read-only settings file stays as it is, as it would for _lcreat; Wine's
  // MoveFileExA would otherwise replace it (Windows refuses to).
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return 0;
  char temporary[MAX_PATH];
  if (GetTempFileNameA(folder, "wzq", 0, temporary) == 0) return 0;

  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(g_filterSettings, bytes);
  bool saved = false;
  const HFILE file = _lcreat(temporary, 0);
  if (file != HFILE_ERROR) {
    const UINT written = WriteSettingsBytes(file, bytes, sizeof bytes);
    const bool closed = _lclose(file) != HFILE_ERROR;
    saved = written == sizeof bytes && closed && ReplaceSettingsFile(temporary, path);
  }
  if (!saved) DeleteFileA(temporary);
  return saved ? 1 : 0;
}
