// The settings file through the classic Windows file calls.
//
// Loading reads up to 24 bytes straight over the record; a missing or
// unopenable file means the defaults. Saving never writes over the old file
// in place: the 24 bytes go to a temporary file in the same folder, which then
// replaces the old one in one step, so a failed save leaves it as it was.
#include "settings/settings_file_win32.h"

#include <windows.h>

#ifdef WZ_TEST_HOOKS
int g_settingsSaveFaultForTest = kSaveFaultNone;
#endif

namespace {

// The record every entry call loads over (all zero at load).
FilterSettings g_filterSettings = {0, 0, 0, 0, 0, 0};

// _lwrite; in a test build, a test can make the write fail, and then only the
// first half of the bytes reaches the file and the call reports an error.
UINT WriteSettingsBytes(HFILE file, const uint8_t* bytes, UINT count) {
#ifdef WZ_TEST_HOOKS
  if (g_settingsSaveFaultForTest == kSaveFaultWrite) {
    _lwrite(file, reinterpret_cast<LPCCH>(bytes), count / 2);
    return static_cast<UINT>(HFILE_ERROR);
  }
#endif
  return _lwrite(file, reinterpret_cast<LPCCH>(bytes), count);
}

// MoveFileExA over the real file; in a test build, a test can make it fail.
bool ReplaceSettingsFile(const char* temporary, const char* path) {
#ifdef WZ_TEST_HOOKS
  if (g_settingsSaveFaultForTest == kSaveFaultReplace) return false;
#endif
  return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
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
  if (!BuildSettingsPath(directory, path) || !SettingsFolderOf(path, folder)) return 0;
  // A read-only settings file stays as it is: creating over it fails on
  // Windows, and Wine's MoveFileExA would replace it where Windows refuses.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return 0;
  char temporary[MAX_PATH];
  if (GetTempFileNameA(folder, "wzq", 0, temporary) == 0) return 0;

  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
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
