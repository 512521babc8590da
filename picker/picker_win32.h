// The colour picker dialog ("colorseldlg"): painting and pointer tracking.
//
// The colour the picker shows and changes belongs to its caller, who hands
// it in and reads it back: the dialog keeps only its address. The settings
// dialog keeps one colour for the life of the module, so each opening starts
// from the last colour picked, cancelled picks included.
#pragma once

#include <windows.h>

#include <cstdint>

#include "picker/picker_colour.h"

// Prepares the row surface, shows the picker over `*colour` as a modal
// dialog owned by `owner`, releases the surface. The picker changes
// `*colour` as the user picks; returns 1 after OK, 0 after Cancel or the
// close box (the colour then holds what was picked before cancelling).
int32_t OpenColourPicker(HWND owner, PickerColour* colour);

// The dialog procedure; the colour comes as the creation parameter.
INT_PTR CALLBACK PickerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Painting. Each gradient painter draws `client` (a control's client
// rectangle, from (0, 0)) on `dc` one rendered row a line, through the row
// surface; the dialog-level functions find the controls and hand them in.
void PaintPicker(HWND dialog, const PickerColour& colour);
void PaintHueWheel(HDC dc, const RECT& client);
void PaintValueBar(HDC dc, const RECT& client);
void PaintChannelBar(HDC dc, const RECT& client, int32_t channel);
void PaintPickerSwatch(HDC dc, const RECT& client, const PickerColour& colour);
void UpdatePickerLabels(HWND dialog, const PickerColour& colour);

// The inverting markers of `colour` on the disc and the bars; drawing them a
// second time erases them.
void ToggleMarkers(HWND dialog, const PickerColour& colour);
void DrawWheelCursor(HDC dc, const RECT& client, const PickerColour& colour);
void DrawValueCursor(HDC dc, const RECT& client, const PickerColour& colour);
void DrawChannelCursor(HDC dc, const RECT& client, const PickerColour& colour, int32_t channel);

// Tracking while the primary button is held: each loop changes `*colour` and
// redraws markers, labels and swatch until the button is released.
void OnPickerButtonDown(HWND dialog, PickerColour* colour);
void TrackWheel(HWND dialog, PickerColour* colour);
void TrackValueBar(HWND dialog, PickerColour* colour);
void TrackChannelBar(HWND dialog, PickerColour* colour, int32_t channel);
