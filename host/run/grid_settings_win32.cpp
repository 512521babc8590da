#include "host/run/grid_settings_win32.h"

#include "host/plugin_link/plugin_paths_win32.h"
#include "host/run/grid_source.h"
#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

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
  const bool haveStored = ReadFileStart(Widen(storedName), kSettingsFileSize, &stored, &error);
  choice->settings = MergeSettings(request.grid, request.settingsFile.empty() ? nullptr : &chosen,
                                   haveStored ? &stored : nullptr);
  choice->source = DescribeGridSource(request.grid, request.settingsFile, chosen.size(),
                                      haveStored ? std::string(kSettingsFileName) + " in " + folderName : "",
                                      stored.size());
  return {};
}
