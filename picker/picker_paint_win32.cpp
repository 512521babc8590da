// Painting of the colour picker dialog: the hue and saturation disc, the value
// bar, the three channel bars, the swatch, the six labels and the inverting
// markers. Every gradient is rendered one BgrRow a line (picker_geometry.h)
// and put on the control's device context through the row surface.
#include <cstdint>

#include "colour/gdi_colour.h"
#include "picker/picker_colour.h"
#include "picker/picker_geometry.h"
#include "picker/picker_win32.h"
#include "picker/pixel_pack.h"
#include "picker/row_surface_win32.h"
#include "plugin/fill_control_win32.h"
#include "resources/resource.h"

namespace {

// The one scratch row of every gradient: the surface line holds no more than
// kSurfaceWidth pixels, so wider controls are drawn cut to that width.
uint8_t g_scratchRow[kSurfaceWidth * 3];

int32_t RowWidth(LONG clientWidth) {
  if (clientWidth <= 0) return 0;
  return clientWidth > kSurfaceWidth ? kSurfaceWidth : static_cast<int32_t>(clientWidth);
}

// A control's device context, with its window and client rectangle; null
// when the dialog has no such control or no context can be had. The caller
// releases it with ReleaseDC(*control, dc).
HDC GetControlDc(HWND dialog, int id, HWND* control, RECT* client) {
  *control = GetDlgItem(dialog, id);
  if (*control == nullptr || !GetClientRect(*control, client)) return nullptr;
  return GetDC(*control);
}

// Clips drawing on `dc` to the client rectangle. The caller deletes the
// region (if any) after releasing the context.
HRGN ClipToClient(HDC dc, const RECT& client) {
  const HRGN clip = CreateRectRgn(0, 0, client.right, client.bottom);
  if (clip != nullptr) SelectClipRgn(dc, clip);
  return clip;
}

// Lets a control draw itself (its grey or black rectangle, its text) before
// the picker draws over it.
void RefreshControl(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  InvalidateRect(control, nullptr, FALSE);
  UpdateWindow(control);
}

int32_t ClampToInt32(int64_t n) {
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace

void PaintPicker(HWND dialog) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint) != nullptr) EndPaint(dialog, &paint);
  RefreshControl(dialog, IDC_PICKER_DISC);
  PaintHueWheel(dialog);
  RefreshControl(dialog, IDC_PICKER_VALUE_BAR);
  PaintValueBar(dialog);
  RefreshControl(dialog, IDC_PICKER_RED_BAR);
  PaintChannelBar(dialog, kChannelRed);
  RefreshControl(dialog, IDC_PICKER_GREEN_BAR);
  PaintChannelBar(dialog, kChannelGreen);
  RefreshControl(dialog, IDC_PICKER_BLUE_BAR);
  PaintChannelBar(dialog, kChannelBlue);
  // The gradients were just drawn without markers: this puts them on.
  ToggleMarkers(dialog);
  RefreshControl(dialog, IDC_PICKER_SWATCH);
  PaintPickerSwatch(dialog);
}

void PaintHueWheel(HWND dialog) {
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_DISC, &control, &client);
  if (dc == nullptr) return;
  const HRGN clip = ClipToClient(dc, client);
  const int32_t w = RowWidth(client.right);
  const int32_t h = client.bottom;
  for (int32_t y = 0; y < h; ++y) {
    RenderDiscRow(g_scratchRow, w, y, h);
    if (w >= 1) WriteRow(dc, y, 0, w - 1, g_scratchRow);
  }
  ReleaseDC(control, dc);
  if (clip != nullptr) DeleteObject(clip);
}

void PaintValueBar(HWND dialog) {
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_VALUE_BAR, &control, &client);
  if (dc == nullptr) return;
  const int32_t w = RowWidth(client.right);
  const int32_t h = client.bottom;
  for (int32_t y = 0; y < h; ++y) {
    RenderValueBarRow(g_scratchRow, w, y, h);
    if (w >= 1) WriteRow(dc, y, 0, w - 1, g_scratchRow);
  }
  ReleaseDC(control, dc);
}

void PaintChannelBar(HWND dialog, int32_t channel) {
  if (channel < kChannelRed || channel > kChannelBlue) return;
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_RED_BAR + channel, &control, &client);
  if (dc == nullptr) return;
  const int32_t w = RowWidth(client.right);
  const int32_t h = client.bottom;
  for (int32_t y = 0; y < h; ++y) {
    // Every line is the same row; it is rendered again for each of them.
    RenderChannelBarRow(g_scratchRow, w, channel);
    if (w >= 1) WriteRow(dc, y, 0, w - 1, g_scratchRow);
  }
  ReleaseDC(control, dc);
}

void PaintPickerSwatch(HWND dialog) {
  const PickerColour& colour = g_pickerColour;
  FillControl(GetDlgItem(dialog, IDC_PICKER_SWATCH), PackGdiColour(colour.red, colour.green, colour.blue));
}

void UpdatePickerLabels(HWND dialog) {
  // Control ids 105 to 110, in the order FormatPickerLabels fills them.
  static const int kLabelIds[kPickerLabelCount] = {
      IDC_PICKER_HUE_LABEL, IDC_PICKER_SATURATION_LABEL, IDC_PICKER_VALUE_LABEL,
      IDC_PICKER_RED_LABEL, IDC_PICKER_GREEN_LABEL,      IDC_PICKER_BLUE_LABEL};
  char labels[kPickerLabelCount][kPickerLabelSize];
  FormatPickerLabels(g_pickerColour, labels);
  for (int32_t i = 0; i < kPickerLabelCount; ++i) {
    const HWND label = GetDlgItem(dialog, kLabelIds[i]);
    if (label != nullptr) SetWindowTextA(label, labels[i]);
  }
}

void ToggleMarkers(HWND dialog) {
  DrawWheelCursor(dialog);
  DrawValueCursor(dialog);
  DrawChannelCursor(dialog, kChannelRed);
  DrawChannelCursor(dialog, kChannelGreen);
  DrawChannelCursor(dialog, kChannelBlue);
}

void DrawWheelCursor(HWND dialog) {
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_DISC, &control, &client);
  if (dc == nullptr) return;
  // The cross may reach past the disc's edges; it never leaves the control.
  const HRGN clip = ClipToClient(dc, client);
  int32_t cx = 0;
  int32_t cy = 0;
  WheelCursorCentre(g_pickerColour.hue, g_pickerColour.saturation, client.bottom, &cx, &cy);
  const int32_t left = ClampToInt32(static_cast<int64_t>(cx) - 8);
  const int32_t right = ClampToInt32(static_cast<int64_t>(cx) + 8);
  const int32_t top = ClampToInt32(static_cast<int64_t>(cy) - 8);
  const int32_t bottom = ClampToInt32(static_cast<int64_t>(cy) + 8);
  DrawMarkerLine(dc, left, cy, right, cy);
  DrawMarkerLine(dc, cx, top, cx, bottom);
  ReleaseDC(control, dc);
  if (clip != nullptr) DeleteObject(clip);
}

void DrawValueCursor(HWND dialog) {
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_VALUE_BAR, &control, &client);
  if (dc == nullptr) return;
  const int32_t y = ValueCursorY(g_pickerColour.value, client.bottom);
  DrawMarkerLine(dc, 0, y, client.right, y);
  ReleaseDC(control, dc);
}

void DrawChannelCursor(HWND dialog, int32_t channel) {
  if (channel < kChannelRed || channel > kChannelBlue) return;
  HWND control;
  RECT client;
  const HDC dc = GetControlDc(dialog, IDC_PICKER_RED_BAR + channel, &control, &client);
  if (dc == nullptr) return;
  const int32_t x = ChannelCursorX(PickerChannel(g_pickerColour, channel), client.right);
  DrawMarkerLine(dc, x, 0, x, client.bottom);
  ReleaseDC(control, dc);
}
