// The plug-in's face: the module entry and the two filter entries defined in
// plugin_win32.cpp (FilterOption is declared with the settings dialog, in
// options_dialog/options_dialog_win32.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "plugin/host_contract.h"

// The module this code runs in: set by the module entry at every
// notification; null in a program that links the Windows layer directly,
// which makes the dialogs load their templates from that program.
HINSTANCE PluginModule();

extern "C" {
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t WINAPI FilterGetTitle(void* unread, char* title, int32_t* first, int32_t* second);
int32_t WINAPI FilterProc(void* unread, const HostImageInfo* info, RowCallback* writerCell,
                          RowCallback* readerCell, const char* directory);
}
