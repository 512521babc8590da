// The three entries the host calls, and the module instance handle.
#pragma once

#include <windows.h>

#include <cstdint>

// A host record; only the first two fields are read.
struct HostImageInfo {
  int32_t width;
  int32_t height;
};

// The host's row callbacks: (row, first column, last column, BgrRow buffer,
// fifth value). A reader fills the buffer from the image, a writer copies it
// back. Each reaches FilterProc as a cell holding the callback's address.
typedef int32_t(WINAPI* RowCallback)(int32_t row, int32_t first, int32_t last, uint8_t* buffer,
                                     int32_t fifth);

// Set by the module entry; null in a program that links the Windows layer
// directly, which makes the dialogs load their templates from that program.
extern HINSTANCE g_moduleInstance;

extern "C" {
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t WINAPI FilterGetTitle(void* unread, char* title, int32_t* first, int32_t* second);
int32_t WINAPI FilterProc(void* unread, const HostImageInfo* info, RowCallback* writerCell,
                          RowCallback* readerCell, const char* directory);
int32_t WINAPI FilterOption(HWND parent, const char* directory);
}
