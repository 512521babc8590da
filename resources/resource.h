// Resource ids shared by wz_qrl.rc and the code.
#pragma once

#define IDS_TITLE 100
// The message after a save that failed: a folder (%s) and the file name (%hs).
#define IDS_SETTINGS_NOT_SAVED 101
// The same when a temporary file holds the only copy of the new settings: the
// folder (%s), the file name (%hs), the temporary file's name (%hs) and the
// file name again (%hs).
#define IDS_SETTINGS_LEFT_OVER 102

// The two dialog templates, by name.
#define IDD_SETTINGS "qrldlg"
#define IDD_PICKER "colorseldlg"

// "qrldlg": the settings dialog.
#define IDC_CELL_WIDTH 100
#define IDC_CELL_HEIGHT 101
#define IDC_WHITE 102
#define IDC_BLACK 103
#define IDC_OTHER_COLOUR 104
#define IDC_DOTTED 110
#define IDC_LINE_SWATCH 111

// "colorseldlg": the colour picker.
#define IDC_PICKER_DISC 100
#define IDC_PICKER_VALUE_BAR 101
#define IDC_PICKER_RED_BAR 102
#define IDC_PICKER_GREEN_BAR 103
#define IDC_PICKER_BLUE_BAR 104
#define IDC_PICKER_HUE_LABEL 105
#define IDC_PICKER_SATURATION_LABEL 106
#define IDC_PICKER_VALUE_LABEL 107
#define IDC_PICKER_RED_LABEL 108
#define IDC_PICKER_GREEN_LABEL 109
#define IDC_PICKER_BLUE_LABEL 110
#define IDC_PICKER_SWATCH 111
