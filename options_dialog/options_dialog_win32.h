// FilterOption and the settings dialog ("qrldlg").
//
// FilterOption loads the settings record, hands it to the dialog, keeps what
// the dialog left as the process-wide record and saves it when the dialog
// ends with OK (or could not be shown at all); when that save fails, a
// message box owned by `parent` says so and names the folder (and the
// temporary file there that holds the new settings, when the save had to keep
// one), and FilterOption returns after it is closed. The dialog edits the record it
// is given: every notification of a spacing edit rereads it, the colour
// buttons and the check box change their fields at once.
#pragma once

#include <windows.h>

#include <cstdint>

#include "settings/settings.h"

extern "C" int32_t WINAPI FilterOption(HWND parent, const char* directory);

// The dialog procedure; returns FALSE for every message. The record to edit
// comes as the dialog's creation parameter (DialogBoxParamA's last argument).
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text of control `id` read as a "%d" scan reads it (at most 29
// characters), clamped to min..max; an empty text, or no control, gives min.
int32_t ReadBoundedInt(HWND dialog, int32_t id, int32_t max, int32_t min);

// Sets the window's text to the number in decimal.
void SetWindowInt(HWND window, int32_t number);

// Fills the swatch control's client area with the record's line colour.
void PaintSettingsSwatch(HWND dialog, const FilterSettings& settings);
