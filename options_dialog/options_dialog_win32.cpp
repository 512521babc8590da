// FilterOption: the settings dialog.
#include <windows.h>

#include "plugin/exports.h"
#include "settings/settings.h"

int32_t WINAPI FilterOption(HWND, const char* directory) {
  LoadSettings(directory);
  return 1;
}
