/*
 * Paints through a briefly held device context and keeps no colour, so an erased control needs
 * another call.
 */
#include "plugin/fill_control_win32.h"

void FillControl(HWND control, uint32_t colour) {
  if (control == nullptr) return;
  RECT client;
  if (!GetClientRect(control, &client)) return;
  const HDC dc = GetDC(control);
  if (dc == nullptr) return;
  const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
  // Without a brush only the fill is skipped; the context must still be released.
  if (brush != nullptr) {
    RECT area;
    SetRect(&area, 0, 0, client.right, client.bottom);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
  }
  ReleaseDC(control, dc);
}
