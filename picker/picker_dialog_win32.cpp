// The colour picker dialog ("colorseldlg") and its pointer tracking.
//
// A press of the primary button on the disc or on a bar runs a loop that
// polls the button and the pointer until the button is released. The loop
// dispatches no messages: it draws the markers, the labels and the swatch
// straight onto the controls, and the dialog repaints only after it ends.
// It polls flat out, without sleeping between passes: on Windows even
// Sleep(1) lasts a timer tick (about 15.6 ms by default), and the markers
// would trail the pointer at some 64 steps a second.
#include <cstdint>

#include "picker/picker_colour.h"
#include "picker/picker_tracking.h"
#include "picker/picker_win32.h"
#include "picker/row_surface_win32.h"
#include "dialog_common/centre_window_win32.h"
#include "dialog_common/control_dc_win32.h"
#include "dialog_common/dialog_record_win32.h"
#include "plugin/plugin_win32.h"
#include "resources/resource.h"

namespace {

static_assert(kLeftButtonKey == VK_LBUTTON && kRightButtonKey == VK_RBUTTON,
              "the core's button keys are the virtual-key codes");

// The key of the physical button that is primary now; a loop takes it once,
// before its first pass.
int PrimaryButton() { return PrimaryButtonKey(GetSystemMetrics(SM_SWAPBUTTON) != 0); }

bool ButtonHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// The pointer in the control's client coordinates.
bool PointerInClient(HWND control, POINT* point) {
  return GetCursorPos(point) && ScreenToClient(control, point);
}

void RepaintSwatch(HWND dialog, const PickerColour& colour) {
  const ControlDc swatch(dialog, IDC_PICKER_SWATCH);
  if (swatch) PaintPickerSwatch(swatch.dc(), swatch.client(), colour);
}

// The common sequence of a pass that changes the colour: the markers are
// erased where the old colour put them and drawn where the new one does.
void ApplyPickedColour(HWND dialog, PickerColour* colour, const PickerColour& next) {
  ToggleMarkers(dialog, *colour);
  *colour = next;
  ToggleMarkers(dialog, *colour);
  UpdatePickerLabels(dialog, *colour);
  RepaintSwatch(dialog, *colour);
}

bool ClientSize(HWND control, RECT* client) {
  return control != nullptr && GetClientRect(control, client) != FALSE;
}

// The frame of every tracking loop. The control's client size is taken once,
// and the primary button too; the pointer is hidden for as long as the
// button is held. Each pass hands the pointer, in the control's client
// coordinates, to step(q, client, &next) with next a copy of the colour; a
// step that answers true has changed next, which the pass then shows.
template <typename Step>
void TrackPointer(HWND dialog, int controlId, PickerColour* colour, Step step) {
  const HWND control = GetDlgItem(dialog, controlId);
  RECT client;
  if (!ClientSize(control, &client)) return;
  const int button = PrimaryButton();
  ShowCursor(FALSE);
  while (ButtonHeld(button)) {
    POINT q;
    PickerColour next = *colour;
    if (PointerInClient(control, &q) && step(q, client, &next)) ApplyPickedColour(dialog, colour, next);
  }
  ShowCursor(TRUE);
}

void OnInitDialog(HWND dialog, PickerColour* colour) {
  KeepDialogRecord(dialog, colour);
  CentreWindow(dialog);
  UpdatePickerLabels(dialog, *colour);
}

void OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case IDOK:
      EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      EndDialog(dialog, 0);
      break;
    default:
      break;
  }
}

void OnSysCommand(HWND dialog, WPARAM command) {
  if ((command & 0xFFFF) == SC_CLOSE) EndDialog(dialog, 0);
}

}  // namespace

int32_t OpenColourPicker(HWND owner, PickerColour* colour) {
  PrepareRowSurface(owner);
  const INT_PTR result = DialogBoxParamA(PluginModule(), IDD_PICKER, owner, PickerDialogProc,
                                         reinterpret_cast<LPARAM>(colour));
  ReleaseRowSurface();
  // EndDialog gives 1 or 0; -1 (the dialog could not be made) is no OK either.
  return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK PickerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInitDialog(dialog, reinterpret_cast<PickerColour*>(lParam));
    return FALSE;
  }
  PickerColour* colour = DialogRecord<PickerColour>(dialog);
  if (colour == nullptr) return FALSE;
  switch (message) {
    case WM_PAINT:
      PaintPicker(dialog, *colour);
      break;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam));
      break;
    case WM_SYSCOMMAND:
      OnSysCommand(dialog, wParam);
      break;
    case WM_LBUTTONDOWN:
      // The message's own coordinates are not used: the pointer is read again.
      OnPickerButtonDown(dialog, colour);
      break;
    default:
      break;
  }
  return FALSE;
}

void OnPickerButtonDown(HWND dialog, PickerColour* colour) {
  POINT pointer;
  if (!GetCursorPos(&pointer)) return;
  static const int kControls[5] = {IDC_PICKER_DISC, IDC_PICKER_VALUE_BAR, IDC_PICKER_RED_BAR,
                                   IDC_PICKER_GREEN_BAR, IDC_PICKER_BLUE_BAR};
  for (const int id : kControls) {
    const HWND control = GetDlgItem(dialog, id);
    RECT rect;
    if (control == nullptr || !GetWindowRect(control, &rect) || !PtInRect(&rect, pointer)) continue;
    switch (id) {
      case IDC_PICKER_DISC:
        TrackWheel(dialog, colour);
        break;
      case IDC_PICKER_VALUE_BAR:
        TrackValueBar(dialog, colour);
        break;
      default:
        TrackChannelBar(dialog, colour, id - IDC_PICKER_RED_BAR);
        break;
    }
  }
}

void TrackWheel(HWND dialog, PickerColour* colour) {
  POINT last = {-1, -1};
  TrackPointer(dialog, IDC_PICKER_DISC, colour, [&last](POINT q, const RECT& client, PickerColour* next) {
    // The disc skips a pass when the pointer has not moved.
    const bool moved = q.x != last.x || q.y != last.y;
    if (!moved) return false;
    const int32_t r = client.bottom / 2;
    WheelStep(next, q.x - r, q.y - r, r);
    last = q;
    return true;
  });
}

void TrackValueBar(HWND dialog, PickerColour* colour) {
  // A bar skips a pass when the number under the pointer has not changed.
  TrackPointer(dialog, IDC_PICKER_VALUE_BAR, colour, [](POINT q, const RECT& client, PickerColour* next) {
    return ValueStep(next, q.y, client.bottom);
  });
}

void TrackChannelBar(HWND dialog, PickerColour* colour, int32_t channel) {
  if (channel < kChannelRed || channel > kChannelBlue) return;
  TrackPointer(dialog, IDC_PICKER_RED_BAR + channel, colour, [channel](POINT q, const RECT& client, PickerColour* next) {
    return ChannelStep(next, channel, q.x, client.right);
  });
}
