// FilterOption and the settings dialog ("qrldlg").
//
// The dialog has no state of its own: it edits g_filterSettings in place, and
// FilterOption saves the record when the dialog ends with OK (or could not be
// shown at all). Cancel and the close box save nothing, and the next entry
// call loads the file again.
#include "options_dialog/options_dialog_win32.h"

#include "colour/gdi_colour.h"
#include "options_dialog/bounded_int.h"
#include "picker/picker_colour.h"
#include "picker/picker_win32.h"
#include "plugin/centre_window_win32.h"
#include "plugin/exports.h"
#include "plugin/fill_control_win32.h"
#include "resources/resource.h"
#include "settings/settings.h"

namespace {

// GetWindowTextA's buffer for a spacing: 29 characters and the zero.
constexpr int kSpacingTextSize = kBoundedIntTextLength + 1;

void SetLineColour(HWND dialog, int32_t red, int32_t green, int32_t blue) {
  g_filterSettings.red = red;
  g_filterSettings.green = green;
  g_filterSettings.blue = blue;
  PaintSettingsSwatch(dialog);
}

void OnInitDialog(HWND dialog) {
  CentreWindow(dialog);
  // Each SetWindowTextA raises the edit's change notifications, whose
  // handler clamps the spacing just loaded; the edit keeps the loaded number.
  SetWindowInt(GetDlgItem(dialog, IDC_CELL_WIDTH), g_filterSettings.cellWidth);
  SetWindowInt(GetDlgItem(dialog, IDC_CELL_HEIGHT), g_filterSettings.cellHeight);
  // The raw value: a nonzero dotted from the file shows as checked.
  CheckDlgButton(dialog, IDC_DOTTED, static_cast<UINT>(g_filterSettings.dotted));
}

void OnPaint(HWND dialog) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint)) EndPaint(dialog, &paint);
  // Let the swatch control draw itself first, so that its own black does
  // not come later and cover the colour.
  const HWND swatch = GetDlgItem(dialog, IDC_LINE_SWATCH);
  if (swatch) {
    InvalidateRect(swatch, nullptr, FALSE);
    UpdateWindow(swatch);
  }
  PaintSettingsSwatch(dialog);
}

void OnOtherColour(HWND dialog) {
  if (OpenColourPicker(dialog) == 0) return;
  SetLineColour(dialog, g_pickerColour.red, g_pickerColour.green, g_pickerColour.blue);
}

// By control id, whatever the notification code.
void OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case IDOK:
      EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      EndDialog(dialog, 0);
      break;
    case IDC_CELL_WIDTH:
      g_filterSettings.cellWidth = ReadBoundedInt(dialog, IDC_CELL_WIDTH, kMaxSpacing, kMinSpacing);
      break;
    case IDC_CELL_HEIGHT:
      g_filterSettings.cellHeight = ReadBoundedInt(dialog, IDC_CELL_HEIGHT, kMaxSpacing, kMinSpacing);
      break;
    case IDC_WHITE:
      SetLineColour(dialog, 255, 255, 255);
      break;
    case IDC_BLACK:
      SetLineColour(dialog, 0, 0, 0);
      break;
    case IDC_OTHER_COLOUR:
      OnOtherColour(dialog);
      break;
    case IDC_DOTTED:
      g_filterSettings.dotted = g_filterSettings.dotted == 0 ? 1 : 0;
      break;
    default:
      break;
  }
}

void OnSysCommand(HWND dialog, WPARAM wParam) {
  if (LOWORD(wParam) == SC_CLOSE) EndDialog(dialog, 0);
}

}  // namespace

int32_t ReadBoundedInt(HWND dialog, int32_t id, int32_t max, int32_t min) {
  char text[kSpacingTextSize] = {};
  const HWND control = GetDlgItem(dialog, id);
  if (control) GetWindowTextA(control, text, kSpacingTextSize);
  return ParseBoundedInt(text, max, min);
}

void SetWindowInt(HWND window, int32_t number) {
  char text[16];
  wsprintfA(text, "%d", number);
  SetWindowTextA(window, text);
}

void PaintSettingsSwatch(HWND dialog) {
  const FilterSettings& s = g_filterSettings;
  FillControl(GetDlgItem(dialog, IDC_LINE_SWATCH), PackGdiColour(s.red, s.green, s.blue));
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      break;
    case WM_PAINT:
      OnPaint(dialog);
      break;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam));
      break;
    case WM_SYSCOMMAND:
      OnSysCommand(dialog, wParam);
      break;
    default:
      break;
  }
  return FALSE;
}

int32_t WINAPI FilterOption(HWND parent, const char* directory) {
  LoadSettings(directory);
  // -1 (the template could not be shown) counts as nonzero too: the settings
  // as loaded are written back.
  if (DialogBoxParamA(g_moduleInstance, "qrldlg", parent, SettingsDialogProc, 0) != 0) {
    SaveSettings(directory);
  }
  return 1;
}
