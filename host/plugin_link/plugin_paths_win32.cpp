/*
 * Falls back on the program's own folder where the command names no plug-in or settings folder,
 * and loads the plug-in from the path found.
 */
#include "host/plugin_link/plugin_paths_win32.h"

#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

std::wstring SettingsFolderFor(const Command& command) {
  return command.dir.empty() ? ProgramFolder() : FullPathOf(Widen(command.dir));
}

// LOAD_WITH_ALTERED_SEARCH_PATH in Plugin::Load needs an absolute path, hence FullPathOf.
std::wstring PluginPathFor(const Command& command) {
  return command.dll.empty() ? ProgramFolder() + L"WZ_QRL.dll" : FullPathOf(Widen(command.dll));
}

bool LoadPluginFor(const Command& command, Plugin* plugin, std::string* message) {
  std::string why;
  const std::wstring dll = PluginPathFor(command);
  if (plugin->Load(dll, &why)) return true;
  *message = "cannot load the plug-in " + (command.dll.empty() ? Narrow(dll) : command.dll) + ": " + why;
  return false;
}
