// The settings dialog ("qrldlg") behind the FilterOption entry.
//
// FilterOption (plugin/exports.h) loads the settings, runs this dialog and
// saves the settings when it ends with OK. The dialog edits g_filterSettings
// in place: every notification of a spacing edit rereads it, the colour
// buttons and the check box change their fields at once.
#pragma once

#include <windows.h>

#include <cstdint>

// The dialog procedure; returns FALSE for every message.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text of control `id` read as a "%d" scan reads it (at most 29
// characters), clamped to min..max; an empty text, or no control, gives min.
int32_t ReadBoundedInt(HWND dialog, int32_t id, int32_t max, int32_t min);

// Sets the window's text to the number in decimal.
void SetWindowInt(HWND window, int32_t number);

// Fills the swatch control's client area with the settings' line colour.
void PaintSettingsSwatch(HWND dialog);
