// The colour picker dialog ("colorseldlg"): painting and pointer tracking.
#pragma once

#include <windows.h>

#include <cstdint>

// Prepares the row surface, shows the picker as a modal dialog owned by
// `owner`, releases the surface. Returns 1 after OK, 0 after Cancel or the
// close box. The colour lives on in g_pickerColour (picker/picker_colour.h).
int32_t OpenColourPicker(HWND owner);

INT_PTR CALLBACK PickerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Painting.
void PaintPicker(HWND dialog);
void PaintHueWheel(HWND dialog);
void PaintValueBar(HWND dialog);
void PaintChannelBar(HWND dialog, int32_t channel);
void PaintPickerSwatch(HWND dialog);
void UpdatePickerLabels(HWND dialog);
void ToggleMarkers(HWND dialog);
void DrawWheelCursor(HWND dialog);
void DrawValueCursor(HWND dialog);
void DrawChannelCursor(HWND dialog, int32_t channel);

// Tracking while the left button is held.
void OnPickerButtonDown(HWND dialog);
void TrackWheel(HWND dialog);
void TrackValueBar(HWND dialog);
void TrackChannelBar(HWND dialog, int32_t channel);
