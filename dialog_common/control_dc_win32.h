// Drawing straight onto a dialog's controls, for both dialogs.
//
// The picker's gradients, its markers and both colour swatches are drawn on
// the device context of a static control outside the paint cycle. ControlDc
// gets that context for one drawing and gives it back; the painters take the
// context and the rectangle they paint, so that any context can be handed
// them.
#pragma once

#include <windows.h>

#include <cstdint>

// The device context of control `id` of `dialog`, with the control's client
// rectangle, for the lifetime of the object. Empty (false) when the dialog
// has no such control or no context can be had. With `clip`, drawing is
// clipped to the client rectangle: the static controls draw on their
// parent's context, on which lines could otherwise reach past their edges.
class ControlDc {
 public:
  enum Clip { kNoClip, kClipToClient };

  ControlDc(HWND dialog, int id, Clip clip = kNoClip);
  ~ControlDc();
  ControlDc(const ControlDc&) = delete;
  ControlDc& operator=(const ControlDc&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND control_ = nullptr;
  HDC dc_ = nullptr;
  HRGN clip_ = nullptr;
  RECT client_ = {0, 0, 0, 0};
};

// Lets control `id` draw itself (its grey or black rectangle, its text)
// before anything is drawn over it.
void RefreshControl(HWND dialog, int id);

// The rectangle from (0, 0) to the client rectangle's (right, bottom),
// filled with a solid brush of `colour` (red | green << 8 | blue << 16) that
// is deleted again.
void FillSolid(HDC dc, const RECT& client, uint32_t colour);
