// The module entry, the title and the grid filter.
#include "plugin/plugin_win32.h"

#include <cstring>
#include <type_traits>

#include "plugin/grid.h"
#include "resources/title.h"
#include "settings/settings_file_win32.h"

namespace {

// The module the dialogs load their templates from.
HINSTANCE g_moduleInstance = nullptr;

constexpr char kTitle[kFilterTitleSize] = WZ_TITLE;

// The definitions below must keep the types hosts call them through.
static_assert(std::is_same_v<decltype(&FilterGetTitle), FilterGetTitleEntry>);
static_assert(std::is_same_v<decltype(&FilterProc), FilterProcEntry>);

}  // namespace

HINSTANCE PluginModule() { return g_moduleInstance; }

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
  const FilterSettings settings = LoadFilterSettings(directory);
  const int32_t width = info->width;
  const int32_t height = info->height;
  size_t size = 0;
  if (!RowBufferSize(width, &size)) return 0;
  // The row buffer: movable, zero-filled global memory, reused for every row.
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (memory == nullptr) return 0;
  uint8_t* buffer = static_cast<uint8_t*>(GlobalLock(memory));
  if (buffer == nullptr) {
    GlobalFree(memory);
    return 0;
  }
  for (int32_t y = 0; y < height; ++y) {
    (*readerCell)(y, 0, width - 1, buffer, kRowCallbackFifth);
    PaintGridRow(buffer, width, y, settings);
    (*writerCell)(y, 0, width - 1, buffer, kRowCallbackFifth);
  }
  const HGLOBAL handle = GlobalHandle(buffer);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return 1;
}
