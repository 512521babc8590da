// Drawing straight onto a dialog's controls (see control_dc_win32.h).
#include "dialog_common/control_dc_win32.h"

ControlDc::ControlDc(HWND dialog, int id, Clip clip) {
  control_ = GetDlgItem(dialog, id);
  if (control_ == nullptr || !GetClientRect(control_, &client_)) return;
  dc_ = GetDC(control_);
  if (dc_ == nullptr || clip == kNoClip) return;
  clip_ = CreateRectRgn(0, 0, client_.right, client_.bottom);
  // The context keeps its own copy of the region; ours is deleted at the end.
  if (clip_ != nullptr) SelectClipRgn(dc_, clip_);
}

ControlDc::~ControlDc() {
  if (dc_ != nullptr) ReleaseDC(control_, dc_);
  if (clip_ != nullptr) DeleteObject(clip_);
}

void RefreshControl(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  InvalidateRect(control, nullptr, FALSE);
  UpdateWindow(control);
}

void FillSolid(HDC dc, const RECT& client, uint32_t colour) {
  const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
  if (brush == nullptr) return;
  RECT area;
  SetRect(&area, 0, 0, client.right, client.bottom);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}
