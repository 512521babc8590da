// Centre a window on the screen (see centre_window.h for the arithmetic).
#include "dialog_common/centre_window_win32.h"

#include <cstdint>

#include "dialog_common/centre_window.h"

void CentreWindow(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  int32_t x = 0;
  int32_t y = 0;
  CentredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), rect.left,
                rect.top, rect.right, rect.bottom, &x, &y);
  MoveWindow(window, x, y, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}
