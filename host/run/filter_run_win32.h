// `apply` and `demo`: decode, filter, encode, write. One image with -o (and
// for `demo`); with -d, a batch (host/batch_win32.h).
#pragma once

#include "host/cli/command_line.h"

// Each returns the process's exit status: 0 written, 1 failed (or, in a
// batch, skipped), 2 a usage error found only once the inputs are looked at.
int RunApply(const Command& command);
int RunDemo(const Command& command);

// The folder whose wz_qrl.dat `apply` reads and `options` writes: --dir,
// else qrlhost.exe's own folder, as the editor passes its own.
std::wstring SettingsFolderFor(const Command& command);

// The plug-in to load: --dll, else WZ_QRL.dll beside qrlhost.exe.
std::wstring PluginPathFor(const Command& command);
