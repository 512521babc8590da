// FilterOption and the settings dialog ("qrldlg").
//
// The dialog keeps no state of its own: it edits the record FilterOption
// hands it (the dialog's user data holds its address). Cancel and the close
// box save nothing, and the next entry call loads the file again; the edits
// stay in the process-wide record only for what a short file does not cover.
#include "options_dialog/options_dialog_win32.h"

#include <type_traits>

#include "colour/gdi_colour.h"
#include "dialog_common/centre_window_win32.h"
#include "dialog_common/control_dc_win32.h"
#include "dialog_common/dialog_record_win32.h"
#include "options_dialog/bounded_int.h"
#include "picker/picker_win32.h"
#include "plugin/host_contract.h"
#include "plugin/plugin_win32.h"
#include "resources/resource.h"
#include "settings/settings_file_win32.h"

namespace {

static_assert(std::is_same_v<decltype(&FilterOption), FilterOptionEntry>);

// The colour picker's colour, kept for the life of the module: each opening
// of the picker starts from the colour last picked, cancelled picks included.
PickerColour g_pickerColour = {0, 0, 0, 0, 0, 0};

// GetWindowTextA's buffer for a spacing: 29 characters and the zero.
constexpr int kSpacingTextSize = kBoundedIntTextLength + 1;

void SetLineColour(HWND dialog, FilterSettings* settings, int32_t red, int32_t green, int32_t blue) {
  settings->red = red;
  settings->green = green;
  settings->blue = blue;
  PaintSettingsSwatch(dialog, *settings);
}

void OnInitDialog(HWND dialog, FilterSettings* settings) {
  KeepDialogRecord(dialog, settings);
  CentreWindow(dialog);
  // Each SetWindowTextA raises the edit's change notifications, whose
  // handler clamps the spacing just loaded; the edit keeps the loaded number.
  SetWindowInt(GetDlgItem(dialog, IDC_CELL_WIDTH), settings->cellWidth);
  SetWindowInt(GetDlgItem(dialog, IDC_CELL_HEIGHT), settings->cellHeight);
  // The raw value: a nonzero dotted from the file shows as checked.
  CheckDlgButton(dialog, IDC_DOTTED, static_cast<UINT>(settings->dotted));
}

void OnPaint(HWND dialog, const FilterSettings& settings) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint)) EndPaint(dialog, &paint);
  // The swatch control paints itself black; let it do so before the colour
  // goes on, or its own black would come later and cover it.
  RefreshControl(dialog, IDC_LINE_SWATCH);
  PaintSettingsSwatch(dialog, settings);
}

void OnOtherColour(HWND dialog, FilterSettings* settings) {
  if (OpenColourPicker(dialog, &g_pickerColour) == 0) return;
  SetLineColour(dialog, settings, g_pickerColour.red, g_pickerColour.green, g_pickerColour.blue);
}

// By control id, whatever the notification code.
void OnCommand(HWND dialog, FilterSettings* settings, WORD id) {
  switch (id) {
    case IDOK:
      EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      EndDialog(dialog, 0);
      break;
    case IDC_CELL_WIDTH:
      settings->cellWidth = ReadBoundedInt(dialog, IDC_CELL_WIDTH, kMaxSpacing, kMinSpacing);
      break;
    case IDC_CELL_HEIGHT:
      settings->cellHeight = ReadBoundedInt(dialog, IDC_CELL_HEIGHT, kMaxSpacing, kMinSpacing);
      break;
    case IDC_WHITE:
      SetLineColour(dialog, settings, 255, 255, 255);
      break;
    case IDC_BLACK:
      SetLineColour(dialog, settings, 0, 0, 0);
      break;
    case IDC_OTHER_COLOUR:
      OnOtherColour(dialog, settings);
      break;
    case IDC_DOTTED:
      settings->dotted = settings->dotted == 0 ? 1 : 0;
      break;
    default:
      break;
  }
}

void OnSysCommand(HWND dialog, WPARAM wParam) {
  if (LOWORD(wParam) == SC_CLOSE) EndDialog(dialog, 0);
}

// Tells the user that the settings were not saved, and in which folder they
// should have been; when a temporary file there holds the only copy of them
// (`leftOver`, its name in that folder), names it too, so that it can be
// given the settings file's name by hand. The settings dialog has ended by
// now, so the box belongs to the host's window (to none when the host gave no
// window that exists). The text is Unicode, so that the Japanese shows
// whatever the system's code page; the folder is converted from the host's
// ANSI string.
void ReportUnsavedSettings(HWND parent, const char* directory, const char* leftOver) {
  char folder[kFolderTextSize];
  SettingsFolderText(directory, folder, AnsiLeadBytes());
  wchar_t folderText[kFolderTextSize];
  if (MultiByteToWideChar(CP_ACP, 0, folder, -1, folderText, kFolderTextSize) == 0) folderText[0] = L'\0';
  wchar_t format[256] = {};
  wchar_t caption[16] = {};
  const bool kept = leftOver[0] != '\0';
  LoadStringW(PluginModule(), kept ? IDS_SETTINGS_LEFT_OVER : IDS_SETTINGS_NOT_SAVED, format, 256);
  LoadStringW(PluginModule(), IDS_TITLE, caption, 16);
  wchar_t text[1024];  // wsprintfW writes at most 1024 characters
  if (kept) {
    wsprintfW(text, format, folderText, kSettingsFileName, leftOver, kSettingsFileName);
  } else {
    wsprintfW(text, format, folderText, kSettingsFileName);
  }
  MessageBoxW(IsWindow(parent) ? parent : nullptr, text, caption, MB_OK | MB_ICONWARNING);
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

void PaintSettingsSwatch(HWND dialog, const FilterSettings& settings) {
  const ControlDc swatch(dialog, IDC_LINE_SWATCH);
  if (swatch) FillSolid(swatch.dc(), swatch.client(), PackGdiColour(settings.red, settings.green, settings.blue));
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInitDialog(dialog, reinterpret_cast<FilterSettings*>(lParam));
    return FALSE;
  }
  FilterSettings* settings = DialogRecord<FilterSettings>(dialog);
  if (settings == nullptr) return FALSE;
  switch (message) {
    case WM_PAINT:
      OnPaint(dialog, *settings);
      break;
    case WM_COMMAND:
      OnCommand(dialog, settings, LOWORD(wParam));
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
  FilterSettings settings = LoadFilterSettings(directory);
  // -1 (the template could not be shown) counts as nonzero too: the settings
  // as loaded are written back.
  const INT_PTR result = DialogBoxParamA(PluginModule(), IDD_SETTINGS, parent, SettingsDialogProc,
                                         reinterpret_cast<LPARAM>(&settings));
  KeepFilterSettings(settings);
  char leftOver[kLeftOverNameSize];
  if (result != 0 && SaveFilterSettings(settings, directory, leftOver) == 0) {
    ReportUnsavedSettings(parent, directory, leftOver);
  }
  return 1;
}
