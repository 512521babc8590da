// Painting of the colour picker dialog: the hue and saturation disc, the value
// bar, the three channel bars, the swatch, the six labels and the inverting
// markers. Every gradient is rendered one BgrRow a line (picker_geometry.h)
// and put on the control's device context through the row surface.
#include <cstdint>
#include <initializer_list>

#include "colour/gdi_colour.h"
#include "dialog_common/control_dc_win32.h"
#include "picker/picker_colour.h"
#include "picker/picker_geometry.h"
#include "picker/picker_win32.h"
#include "picker/pixel_pack.h"
#include "picker/row_surface_win32.h"
#include "resources/resource.h"

namespace {

// The one scratch row of every gradient: the surface line holds no more than
// kSurfaceWidth pixels, so wider controls are drawn cut to that width.
uint8_t g_scratchRow[kSurfaceWidth * 3];

int32_t RowWidth(LONG clientWidth) {
  if (clientWidth <= 0) return 0;
  return clientWidth > kSurfaceWidth ? kSurfaceWidth : static_cast<int32_t>(clientWidth);
}

int32_t ClampToInt32(int64_t n) {
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// Every gradient: each line y of the client area, from the top, rendered by
// renderRow(row, w, y, h) into the scratch row and put on the control.
template <typename RenderRow>
void PaintRows(HDC dc, const RECT& client, RenderRow renderRow) {
  const int32_t w = RowWidth(client.right);
  const int32_t h = client.bottom;
  for (int32_t y = 0; y < h; ++y) {
    renderRow(g_scratchRow, w, y, h);
    if (w >= 1) WriteRow(dc, y, 0, w - 1, g_scratchRow);
  }
}

void PaintChannelBarOf(HWND dialog, int32_t channel) {
  const ControlDc bar(dialog, IDC_PICKER_RED_BAR + channel);
  if (bar) PaintChannelBar(bar.dc(), bar.client(), channel);
}

}  // namespace

void PaintPicker(HWND dialog, const PickerColour& colour) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint) != nullptr) EndPaint(dialog, &paint);
  // Each control draws itself first (its grey or black rectangle), then the
  // picker draws over it.
  RefreshControl(dialog, IDC_PICKER_DISC);
  {
    // The disc's rows run the whole control width: clipped to the control.
    const ControlDc disc(dialog, IDC_PICKER_DISC, ControlDc::kClipToClient);
    if (disc) PaintHueWheel(disc.dc(), disc.client());
  }
  RefreshControl(dialog, IDC_PICKER_VALUE_BAR);
  {
    const ControlDc bar(dialog, IDC_PICKER_VALUE_BAR);
    if (bar) PaintValueBar(bar.dc(), bar.client());
  }
  RefreshControl(dialog, IDC_PICKER_RED_BAR);
  PaintChannelBarOf(dialog, kChannelRed);
  RefreshControl(dialog, IDC_PICKER_GREEN_BAR);
  PaintChannelBarOf(dialog, kChannelGreen);
  RefreshControl(dialog, IDC_PICKER_BLUE_BAR);
  PaintChannelBarOf(dialog, kChannelBlue);
  // The gradients were just drawn without markers: this puts them on.
  ToggleMarkers(dialog, colour);
  RefreshControl(dialog, IDC_PICKER_SWATCH);
  const ControlDc swatch(dialog, IDC_PICKER_SWATCH);
  if (swatch) PaintPickerSwatch(swatch.dc(), swatch.client(), colour);
}

void PaintHueWheel(HDC dc, const RECT& client) { PaintRows(dc, client, RenderDiscRow); }

void PaintValueBar(HDC dc, const RECT& client) { PaintRows(dc, client, RenderValueBarRow); }

void PaintChannelBar(HDC dc, const RECT& client, int32_t channel) {
  if (channel < kChannelRed || channel > kChannelBlue) return;
  // Every line is the same row; it is rendered again for each of them.
  PaintRows(dc, client, [channel](uint8_t* row, int32_t w, int32_t, int32_t) { RenderChannelBarRow(row, w, channel); });
}

void PaintPickerSwatch(HDC dc, const RECT& client, const PickerColour& colour) {
  FillSolid(dc, client, PackGdiColour(colour.red, colour.green, colour.blue));
}

void UpdatePickerLabels(HWND dialog, const PickerColour& colour) {
  // Control ids 105 to 110, in the order FormatPickerLabels fills them.
  static const int kLabelIds[kPickerLabelCount] = {
      IDC_PICKER_HUE_LABEL, IDC_PICKER_SATURATION_LABEL, IDC_PICKER_VALUE_LABEL,
      IDC_PICKER_RED_LABEL, IDC_PICKER_GREEN_LABEL,      IDC_PICKER_BLUE_LABEL};
  char labels[kPickerLabelCount][kPickerLabelSize];
  FormatPickerLabels(colour, labels);
  for (int32_t i = 0; i < kPickerLabelCount; ++i) {
    const HWND label = GetDlgItem(dialog, kLabelIds[i]);
    if (label != nullptr) SetWindowTextA(label, labels[i]);
  }
}

void ToggleMarkers(HWND dialog, const PickerColour& colour) {
  {
    // The cross may reach past the disc's edges; it never leaves the control.
    const ControlDc disc(dialog, IDC_PICKER_DISC, ControlDc::kClipToClient);
    if (disc) DrawWheelCursor(disc.dc(), disc.client(), colour);
  }
  {
    const ControlDc bar(dialog, IDC_PICKER_VALUE_BAR);
    if (bar) DrawValueCursor(bar.dc(), bar.client(), colour);
  }
  for (const int32_t channel : {kChannelRed, kChannelGreen, kChannelBlue}) {
    const ControlDc bar(dialog, IDC_PICKER_RED_BAR + channel);
    if (bar) DrawChannelCursor(bar.dc(), bar.client(), colour, channel);
  }
}

void DrawWheelCursor(HDC dc, const RECT& client, const PickerColour& colour) {
  int32_t cx = 0;
  int32_t cy = 0;
  WheelCursorCentre(colour.hue, colour.saturation, client.bottom, &cx, &cy);
  const int32_t left = ClampToInt32(static_cast<int64_t>(cx) - 8);
  const int32_t right = ClampToInt32(static_cast<int64_t>(cx) + 8);
  const int32_t top = ClampToInt32(static_cast<int64_t>(cy) - 8);
  const int32_t bottom = ClampToInt32(static_cast<int64_t>(cy) + 8);
  DrawMarkerLine(dc, left, cy, right, cy);
  DrawMarkerLine(dc, cx, top, cx, bottom);
}

void DrawValueCursor(HDC dc, const RECT& client, const PickerColour& colour) {
  const int32_t y = ValueCursorY(colour.value, client.bottom);
  DrawMarkerLine(dc, 0, y, client.right, y);
}

void DrawChannelCursor(HDC dc, const RECT& client, const PickerColour& colour, int32_t channel) {
  if (channel < kChannelRed || channel > kChannelBlue) return;
  const int32_t x = ChannelCursorX(PickerChannel(colour, channel), client.right);
  DrawMarkerLine(dc, x, 0, x, client.bottom);
}
