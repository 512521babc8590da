/*
 * Loads the plug-in DLL, calls its three entries through typed pointers and feeds it an image row
 * by row. Load has to succeed before Title, ShowOptions or FilterImage, which call those pointers
 * without a check. FilterImage publishes the image and the progress listener in two globals, where
 * the plug-in's calls to ReadRow and WriteRow find them until the filter returns.
 */
#include "host/plugin_link/plugin_loader_win32.h"

#include <mutex>

#include "host/system/text_win32.h"

namespace {

// The one image the plug-in works on, and who hears of its progress. Set by
// FilterImage under g_filterLock and cleared before it returns.
std::mutex g_filterLock;
Image* g_filterImage = nullptr;
const Plugin::RowsDone* g_rowsDone = nullptr;

int32_t WINAPI ReadRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  if (g_filterImage) CopyRowToBgr(*g_filterImage, row, first, last, buffer);
  return 1;
}

int32_t WINAPI WriteRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  if (!g_filterImage) return 1;
  CopyRowFromBgr(g_filterImage, row, first, last, buffer);
  // Rows count from 0, so row 0 reports 1 done and row 239 of a 240-row image reports 240.
  if (g_rowsDone && *g_rowsDone) (*g_rowsDone)(row + 1);
  return 1;
}

}  // namespace

Plugin::~Plugin() {
  if (module_) FreeLibrary(module_);
}

bool Plugin::Load(const std::wstring& path, std::string* why) {
  // Only the plug-in's own folder and the system's for what it imports.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module_ == nullptr) {
    *why = ErrorText(GetLastError());
    return false;
  }
  getTitle_ = FindFilterEntry<FilterGetTitleEntry>(module_, kFilterGetTitleOrdinal);
  proc_ = FindFilterEntry<FilterProcEntry>(module_, kFilterProcOrdinal);
  option_ = FindFilterEntry<FilterOptionEntry>(module_, kFilterOptionOrdinal);
  // module_ stays set on this failure, and the destructor frees it.
  if (!getTitle_ || !proc_ || !option_) {
    *why = "it is not a filter plug-in (it has no entries at ordinals 1, 2 and 3)";
    return false;
  }
  return true;
}

std::string Plugin::Title() const {
  char title[256] = {};
  int32_t first = 0, second = 0;
  getTitle_(nullptr, title, &first, &second);
  return std::string(title, strnlen(title, kFilterTitleSize));
}

void Plugin::ShowOptions(HWND parent, const std::string& folder) const { option_(parent, folder.c_str()); }

bool Plugin::FilterImage(Image* image, const std::string& folder, const RowsDone& rowsDone) const {
  // Held for the whole filter run, so rowsDone must not call FilterImage itself: the mutex is not
  // recursive.
  std::lock_guard<std::mutex> lock(g_filterLock);
  g_filterImage = image;
  g_rowsDone = &rowsDone;
  const HostImageInfo info = {image->width, image->height};
  RowCallback writer = WriteRow;
  RowCallback reader = ReadRow;
  const int32_t result = proc_(nullptr, &info, &writer, &reader, folder.c_str());
  g_filterImage = nullptr;
  g_rowsDone = nullptr;
  return result != 0;
}
