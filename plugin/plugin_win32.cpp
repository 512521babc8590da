// The module entry, the title and the grid filter.
#include <windows.h>

#include <cstring>

#include "plugin/exports.h"
#include "plugin/grid.h"
#include "settings/settings.h"

HINSTANCE g_moduleInstance = nullptr;

namespace {
// "ルメカ" in code page 932, with its terminating zero.
constexpr char kTitle[7] = {'\x83', '\x8B', '\x83', '\x81', '\x83', '\x4A', '\0'};
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  g_moduleInstance = instance;
  return TRUE;
}

int32_t WINAPI FilterGetTitle(void*, char* title, int32_t* first, int32_t* second) {
  memcpy(title, kTitle, sizeof kTitle);
  *first = 1;
  *second = 10;
  return 1;
}

int32_t WINAPI FilterProc(void*, const HostImageInfo* info, RowCallback* writerCell,
                          RowCallback* readerCell, const char* directory) {
  LoadSettings(directory);
  const int32_t width = info->width;
  const int32_t height = info->height;
  size_t size = 0;
  if (!RowBufferSize(width, &size)) return 0;
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (memory == nullptr) return 0;
  uint8_t* buffer = static_cast<uint8_t*>(GlobalLock(memory));
  if (buffer == nullptr) {
    GlobalFree(memory);
    return 0;
  }
  const FilterSettings settings = g_filterSettings;
  for (int32_t y = 0; y < height; ++y) {
    (*readerCell)(y, 0, width - 1, buffer, -1);
    PaintGridRow(buffer, width, y, settings);
    (*writerCell)(y, 0, width - 1, buffer, -1);
  }
  const HGLOBAL handle = GlobalHandle(buffer);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return 1;
}
