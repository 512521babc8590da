// `apply` and `demo`: decode, filter, encode, write, one image at a time.
#pragma once

#include "host/command_line.h"

// Each returns the process's exit status: 0 written, 1 failed.
int RunApply(const Command& command);
int RunDemo(const Command& command);

// The folder whose wz_qrl.dat `apply` reads and `options` writes: --dir,
// else qrlhost.exe's own folder, as the editor passes its own.
std::wstring SettingsFolderFor(const Command& command);

// The plug-in to load: --dll, else WZ_QRL.dll beside qrlhost.exe.
std::wstring PluginPathFor(const Command& command);
