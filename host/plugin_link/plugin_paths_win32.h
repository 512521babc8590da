// Where the plug-in and its settings folder are, as the command names them
// or by default.
#pragma once

#include <string>

#include "host/cli/command_line.h"
#include "host/plugin_link/plugin_loader_win32.h"

// The folder whose wz_qrl.dat `apply` reads and `options` writes: --dir,
// else qrlhost.exe's own folder, as the editor passes its own.
std::wstring SettingsFolderFor(const Command& command);

// The plug-in to load: --dll, else WZ_QRL.dll beside qrlhost.exe.
std::wstring PluginPathFor(const Command& command);

// Loads the plug-in the command names; false with the whole message.
bool LoadPluginFor(const Command& command, Plugin* plugin, std::string* message);
