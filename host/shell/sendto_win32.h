// Explorer's Send To menu: a shortcut to this qrlhost.exe in the user's Send
// To folder, named after the filter's menu title. Files sent to it reach
// qrlhost as files dropped on it. Nothing else is written: no registry key.
#pragma once

// Each returns the exit status: 0 done (or already so), 1 when the folder
// cannot be found or written, or a file of the shortcut's name there is not
// this qrlhost's shortcut (install: not a qrlhost's; such a file is left as
// it is).
int RunInstallSendTo();
int RunUninstallSendTo();
