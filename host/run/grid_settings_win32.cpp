/*
 * Gathers the settings files from the disk and turns them, with the flags, into one GridChoice.
 * The --settings file is read first, then the settings folder is checked, then its file is read; a
 * failure at either of the first two returns before `choice` is written to.
 */
#include "host/run/grid_settings_win32.h"

#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/grid_source.h"
#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// The size of a file that was just read.
uint64_t SizeOf(const std::wstring& path) {
  // ReadFileStart is given a limit of 24 bytes, so the length of what it read cannot show that a
  // file is longer; the size is asked for here. If that fails, it counts as 0.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // Widened before the shift, since a 32-bit value cannot be shifted by 32.
  return static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

}  // namespace

StepResult ChooseGrid(const Command& command, GridChoice* choice) {
  const FilterRequest& request = command.filter;
  std::vector<uint8_t> chosen, stored;
  DWORD error = 0;
  if (!request.settingsFile.empty() &&
      !ReadFileStart(Widen(request.settingsFile), kSettingsFileSize, &chosen, &error)) {
    return Failed("cannot read the settings file " + request.settingsFile + ": " + ErrorText(error));
  }
  const std::wstring folder = SettingsFolderFor(command);
  const std::string folderName = command.dir.empty() ? Narrow(folder) : command.dir;
  if (!IsFolder(folder)) {
    return Failed("the settings folder " + folderName + " cannot be used: there is no such folder");
  }
  const std::string storedName = JoinPath(Narrow(folder), kSettingsFileName);
  // Unlike the --settings file, a stored file that cannot be read is no failure: the merge goes on
  // without it.
  const bool haveStored = ReadFileStart(Widen(storedName), kSettingsFileSize, &stored, &error);
  choice->settings = MergeSettings(request.grid, request.settingsFile.empty() ? nullptr : &chosen,
                                   haveStored ? &stored : nullptr);
  const std::string storedShown = haveStored ? std::string(kSettingsFileName) + " in " + folderName : "";
  choice->source = DescribeGridSource(request.grid, request.settingsFile, chosen.size(), storedShown, stored.size());
  choice->saved = UsesSavedSettings(request.grid, !request.settingsFile.empty(), chosen.size(), haveStored);
  const SettingsFileRead settingsRead{"--settings " + request.settingsFile, SizeOf(Widen(request.settingsFile)), chosen};
  const SettingsFileRead storedRead{storedShown, SizeOf(Widen(storedName)), stored};
  choice->warnings = SettingsFileWarnings(request.grid, request.settingsFile.empty() ? nullptr : &settingsRead,
                                          haveStored ? &storedRead : nullptr);
  return {};
}
