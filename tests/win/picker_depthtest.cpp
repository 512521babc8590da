// The colour picker dialog under Wine, on a 24-bit and on a 16-bit display:
// what it draws (read back from the controls and compared with the portable
// core's arithmetic), how its tracking loops change the colour while the
// button is held (real presses and drags made with xdotool), that its painting
// gives back every GDI object, and how it ends.
//
// Each test opens the picker with OpenColourPicker on this thread, as the
// settings dialog does, with a window of its own as the owner. A second thread
// waits for the dialog, runs the test's script against it and ends it; the
// picker's modal loop, and its tracking loops, keep this thread busy meanwhile.
// The test owns the colour the picker shows and changes; the script reads it
// and draws through ToggleMarkers only while this thread sits idle in the
// dialog's message loop (see SettleDialog).
//
// Colours on the screen. At 24 bits Wine reports 32 bits per pixel, the row
// surface's probe finds blue, green, red at bytes 0, 1, 2, and every pixel
// reads back exactly as the core rendered it. At 16 bits the screen is 5-6-5,
// but a 16-bit BI_RGB section is 5-5-5, so the probe reads 0x03E0 for pure
// green and the rows are packed and dithered as 5-5-5. Wine copies such a row
// to the 5-6-5 screen by widening each field to 8 bits and truncating it to
// the screen's width, and a 5-6-5 pixel read back into 32 bits widens each
// field to 8 bits again. Widening repeats the top bits below the field:
//   5 bits: (v << 3) | (v >> 2)        6 bits: (v << 2) | (v >> 4)
// so a 5-5-5 green g5 lands on the screen as the 6 bits ((g5 << 3) | (g5 >> 2))
// >> 2. Solid brushes (the swatch) are truncated to 5-6-5 directly. These rules
// were found by reading back every pixel of every gradient; OnScreen and
// SolidOnScreen below hold them, and the picture checks fail if Wine ever
// converts differently.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "colour/hsv.h"
#include "picker/picker_colour.h"
#include "picker/picker_geometry.h"
#include "picker/picker_win32.h"
#include "picker/pixel_pack.h"
#include "picker/row_surface_win32.h"
#include "picker_support.h"
#include "dialog_common/control_dc_win32.h"
#include "gdi_headroom.h"
#include "plugin/plugin_win32.h"
#include "resources/resource.h"
#include "wine_support.h"

namespace {

// The Cancel button's text "キャンセル" in code page 932.
const char kCancelText[] = "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b";

const int kGradientControls[5] = {IDC_PICKER_DISC, IDC_PICKER_VALUE_BAR, IDC_PICKER_RED_BAR,
                                  IDC_PICKER_GREEN_BAR, IDC_PICKER_BLUE_BAR};
const char* const kControlNames[5] = {"disc", "value bar", "red bar", "green bar", "blue bar"};

PickerColour Hsv(int32_t hue, int32_t saturation, int32_t value) {
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  SetPickerHsv(&colour, hue, saturation, value);
  return colour;
}

PickerColour Rgb(int32_t red, int32_t green, int32_t blue) {
  PickerColour colour = {red, green, blue, 0, 0, 0};
  RgbToHsv(red, green, blue, &colour.hue, &colour.saturation, &colour.value);
  return colour;
}

void ExpectColour(const PickerColour& expected, const PickerColour& actual) {
  EXPECT_EQ(DescribeColour(expected), DescribeColour(actual));
}

// --- Colours as the screen holds them ---------------------------------------

uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t Packed(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The pixel (r, g, b) written by WriteRow at column x, line y of a control, as
// it reads back into 0xRRGGBB.
uint32_t OnScreen(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y) {
  switch (CurrentRowSurface().displayMode) {
    case 15: {
      const uint32_t word = PackPixel555(r, g, b, x, y);
      const uint32_t green6 = Widen5(word >> 5 & 31) >> 2;
      return Packed(Widen5(word >> 10 & 31), Widen6(green6), Widen5(word & 31));
    }
    case 16: {
      const uint32_t word = PackPixel565(r, g, b, x, y);
      return Packed(Widen5(word >> 11 & 31), Widen6(word >> 5 & 63), Widen5(word & 31));
    }
    default:
      return Packed(r, g, b);
  }
}

// A solid brush of (r, g, b) on the screen.
uint32_t SolidOnScreen(int32_t r, int32_t g, int32_t b) {
  if (ScreenDepth() == 16) return Packed(Widen5((r & 0xFF) >> 3), Widen6((g & 0xFF) >> 2), Widen5((b & 0xFF) >> 3));
  return Packed(r & 0xFF, g & 0xFF, b & 0xFF);
}

// What an inverting line makes of a pixel that reads back as `c`.
uint32_t Inverted(uint32_t c) {
  if (ScreenDepth() == 16) {
    return Packed(Widen5(31 - (c >> 19 & 31)), Widen6(63 - (c >> 10 & 63)), Widen5(31 - (c >> 3 & 31)));
  }
  return c ^ 0xFFFFFF;
}

// --- Reading controls back --------------------------------------------------

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, line by line
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The client area of a control, read through its device context; 0 × 0 when
// it cannot be read.
Picture Capture(HWND control) {
  Picture picture;
  SIZE size = {};
  picture.pixels = ClientAreaPixels(control, &size);
  picture.width = size.cx;
  picture.height = size.cy;
  return picture;
}

// Captures the first five of `ids` (the gradient controls, in the order of
// kControlNames) of `parent`.
void CaptureGradients(HWND parent, const int* ids, Picture pictures[5]) {
  for (int i = 0; i < 5; ++i) pictures[i] = Capture(GetDlgItem(parent, ids[i]));
}

// Captures the gradient controls as they are (`asIs`), toggles the markers,
// captures them again (`toggled`) and toggles the markers back.
void CaptureAroundToggle(HWND parent, const int* ids, const PickerColour& colour, Picture asIs[5],
                         Picture toggled[5]) {
  CaptureGradients(parent, ids, asIs);
  ToggleMarkers(parent, colour);
  CaptureGradients(parent, ids, toggled);
  ToggleMarkers(parent, colour);
}

// The gradient of control `id`, w × h, as the core renders it and the screen
// then holds it.
std::vector<uint32_t> ExpectedGradient(int id, int32_t w, int32_t h) {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> row(3 * static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    if (id == IDC_PICKER_DISC) RenderDiscRow(row.data(), w, y, h);
    if (id == IDC_PICKER_VALUE_BAR) RenderValueBarRow(row.data(), w, y, h);
    if (id >= IDC_PICKER_RED_BAR) RenderChannelBarRow(row.data(), w, id - IDC_PICKER_RED_BAR);
    for (int32_t x = 0; x < w; ++x) pixels.push_back(OnScreen(row[3 * x + 2], row[3 * x + 1], row[3 * x], x, y));
  }
  return pixels;
}

// Inverts the pixels of a horizontal or vertical line from (x1, y1) up to,
// not including, (x2, y2), as far as they lie in the control.
void ToggleLine(std::vector<bool>* mask, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t steps = x1 != x2 ? x2 - x1 : y2 - y1;
  for (int32_t i = 0; i < steps; ++i) {
    const int32_t x = x1 != x2 ? x1 + i : x1;
    const int32_t y = x1 != x2 ? y1 : y1 + i;
    if (x >= 0 && x < w && y >= 0 && y < h) (*mask)[static_cast<size_t>(y) * w + x].flip();
  }
}

// The pixels of control `id` that the markers of `colour` invert. The cross's
// centre lies on both its lines, so it is inverted twice and keeps its colour;
// a value marker on line h lies below the bar and inverts none of its pixels.
std::vector<bool> MarkerMask(int id, int32_t w, int32_t h, const PickerColour& colour) {
  std::vector<bool> mask(static_cast<size_t>(w) * h, false);
  if (id == IDC_PICKER_DISC) {
    const int32_t r = h / 2;
    const double theta = (colour.hue - 180) * 0.017453292519943295;
    const int32_t cx = static_cast<int32_t>(std::cos(theta) * colour.saturation * r / 255.0 + r);
    const int32_t cy = static_cast<int32_t>(std::sin(theta) * colour.saturation * r / 255.0 + r);
    ToggleLine(&mask, w, h, cx - 8, cy, cx + 8, cy);
    ToggleLine(&mask, w, h, cx, cy - 8, cx, cy + 8);
  } else if (id == IDC_PICKER_VALUE_BAR) {
    const int32_t y = h - (colour.value * h) / 255;
    ToggleLine(&mask, w, h, 0, y, w, y);
  } else {
    const int32_t level = PickerChannel(colour, id - IDC_PICKER_RED_BAR);
    const int32_t x = ((w - 1) * level) / 255;
    ToggleLine(&mask, w, h, x, 0, x, h);
  }
  return mask;
}

// The pixels of `bare` (control `id` without markers) with the markers of
// `colour` drawn over them.
std::vector<uint32_t> WithMarkers(const Picture& bare, int id, const PickerColour& colour) {
  const std::vector<bool> mask = MarkerMask(id, bare.width, bare.height, colour);
  std::vector<uint32_t> marked = bare.pixels;
  for (size_t p = 0; p < marked.size(); ++p) {
    if (mask[p]) marked[p] = Inverted(marked[p]);
  }
  return marked;
}

// Compares a picture with what it should be and reports the first few
// differences with their places.
void ExpectPixels(const char* what, const Picture& picture, const std::vector<uint32_t>& expected) {
  ASSERT_EQ(picture.pixels.size(), expected.size()) << what;
  int32_t wrong = 0;
  std::string first;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t want = expected[static_cast<size_t>(y) * picture.width + x];
      const uint32_t got = picture.At(x, y);
      if (got == want) continue;
      if (++wrong <= 5) {
        char line[100];
        snprintf(line, sizeof line, " (%d, %d): %06X, expected %06X;", static_cast<int>(x),
                 static_cast<int>(y), static_cast<unsigned>(got), static_cast<unsigned>(want));
        first += line;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what << " " << picture.width << "x" << picture.height << ":" << first;
}

// Checks everything the picker shows for `colour`: each gradient exactly as
// the core renders it (read with the markers erased), the markers exactly
// where the colour puts them (read as drawn), toggling them twice leaving every
// pixel as it was, and the swatch filled with the colour.
void ExpectPicture(HWND dialog, const PickerColour& colour) {
  Picture drawn[5];
  Picture bare[5];
  CaptureAroundToggle(dialog, kGradientControls, colour, drawn, bare);
  for (int i = 0; i < 5; ++i) {
    const Picture& picture = bare[i];
    ASSERT_GT(picture.width, 0) << kControlNames[i];
    const std::string what = std::string(kControlNames[i]);
    ExpectPixels((what + " without markers").c_str(), picture,
                 ExpectedGradient(kGradientControls[i], picture.width, picture.height));
    ExpectPixels((what + " with markers").c_str(), drawn[i], WithMarkers(picture, kGradientControls[i], colour));
    EXPECT_EQ(Capture(GetDlgItem(dialog, kGradientControls[i])).pixels, drawn[i].pixels)
        << what << ": toggling the markers twice changed it";
  }
  const Picture swatch = Capture(GetDlgItem(dialog, IDC_PICKER_SWATCH));
  ASSERT_GT(swatch.width, 0);
  ExpectPixels("swatch", swatch,
               std::vector<uint32_t>(swatch.pixels.size(), SolidOnScreen(colour.red, colour.green, colour.blue)));
}

// The six labels, in the order H, S, V, R, G, B.
void ExpectLabels(HWND dialog, const std::vector<std::string>& expected) {
  const int ids[6] = {IDC_PICKER_HUE_LABEL, IDC_PICKER_SATURATION_LABEL, IDC_PICKER_VALUE_LABEL,
                      IDC_PICKER_RED_LABEL, IDC_PICKER_GREEN_LABEL,      IDC_PICKER_BLUE_LABEL};
  std::vector<std::string> shown;
  for (int id : ids) shown.push_back(WindowText(GetDlgItem(dialog, id)));
  EXPECT_EQ(shown, expected);
}

// --- Driving the dialog -----------------------------------------------------

std::atomic<HWND> g_activatedDialog{nullptr};

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (HWND dialog = ActivatedDialog(code, wParam)) g_activatedDialog = dialog;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Presses the left button at `from`, moves the pointer to `to` with the button
// held and releases it there; returns when the picker has left its tracking
// loop and is idle again.
void Drag(HWND dialog, POINT from, POINT to) {
  char arguments[200];
  snprintf(arguments, sizeof arguments,
           "mousemove %ld %ld mousedown 1 sleep 0.3 mousemove %ld %ld sleep 0.3 mouseup 1", from.x, from.y, to.x,
           to.y);
  EXPECT_TRUE(XdoToolAndWait(arguments)) << arguments;
  // Lets Wine read the last pointer events before the picker is asked to
  // answer; a press it has not seen yet would start a loop after SettleDialog.
  Sleep(150);
  SettleDialog(dialog);
}

// A drag with the physical right button (X button 3), as a left-handed user
// makes it with the buttons swapped. Windows sends WM_LBUTTONDOWN for that
// press; Wine keeps sending WM_RBUTTONDOWN whatever the setting, so the drag
// posts the WM_LBUTTONDOWN itself once the button is down, and releases the
// button only after the pointer has moved to `to`.
void DragWithTheRightButton(HWND dialog, POINT from, POINT to) {
  char arguments[200];
  snprintf(arguments, sizeof arguments, "mousemove %ld %ld mousedown 3", from.x, from.y);
  EXPECT_TRUE(XdoToolAndWait(arguments)) << arguments;
  Sleep(150);
  PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  snprintf(arguments, sizeof arguments, "sleep 0.3 mousemove %ld %ld sleep 0.3 mouseup 3", to.x, to.y);
  EXPECT_TRUE(XdoToolAndWait(arguments)) << arguments;
  Sleep(150);
  SettleDialog(dialog);
}

// Swaps the mouse buttons for as long as it lives. Under Wine the setting
// reaches every program of the prefix, so it is put back even when a test
// fails.
class SwappedButtons {
 public:
  SwappedButtons() : before_(SwapMouseButton(TRUE)) {}
  ~SwappedButtons() { SwapMouseButton(before_); }
  SwappedButtons(const SwappedButtons&) = delete;
  SwappedButtons& operator=(const SwappedButtons&) = delete;

 private:
  BOOL before_;
};

void Click(HWND dialog, POINT at) {
  char arguments[100];
  snprintf(arguments, sizeof arguments, "mousemove %ld %ld click 1", at.x, at.y);
  EXPECT_TRUE(XdoToolAndWait(arguments)) << arguments;
  Sleep(150);
  if (IsWindow(dialog)) SettleDialog(dialog);
}

// How a script leaves the picker.
enum class Ending { kClickOk, kClickCancel, kCloseBox, kPostCancel };

int CursorDisplayCount() {
  const int count = ShowCursor(FALSE) + 1;
  ShowCursor(TRUE);
  return count;
}

// Opens the picker over `*colour`, runs `script` on a second thread once the
// dialog is up and painted, ends the dialog as `ending` says and returns
// OpenColourPicker's result; `*colour` then holds what the picker left.
int32_t RunPicker(PickerColour* colour, const std::function<void(HWND)>& script,
                  Ending ending = Ending::kPostCancel) {
  g_activatedDialog = nullptr;
  const HWND owner = TestOwnerWindow();
  EXPECT_NE(owner, nullptr);
  const HHOOK hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  EXPECT_NE(hook, nullptr);
  const int cursorBefore = CursorDisplayCount();
  std::thread driver([&] {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = g_activatedDialog) != nullptr; }, 10000)) {
      ADD_FAILURE() << "the picker did not open";
      return;
    }
    SettleDialog(dialog);
    script(dialog);
    if (!IsWindow(dialog)) return;
    switch (ending) {
      case Ending::kClickOk: {
        const SIZE size = ClientSizeOf(dialog, IDOK);
        Click(dialog, OnControl(dialog, IDOK, size.cx / 2, size.cy / 2));
        break;
      }
      case Ending::kClickCancel: {
        const SIZE size = ClientSizeOf(dialog, IDCANCEL);
        Click(dialog, OnControl(dialog, IDCANCEL, size.cx / 2, size.cy / 2));
        break;
      }
      case Ending::kCloseBox:
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case Ending::kPostCancel:
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        break;
    }
    // Whatever the ending did, the dialog must be gone soon; if it is not,
    // it is cancelled so that the test program goes on.
    if (!WaitFor([&] { return !IsWindow(dialog); }, 3000)) {
      ADD_FAILURE() << "the picker did not end";
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  const int32_t result = OpenColourPicker(owner, colour);
  driver.join();
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  EXPECT_EQ(CursorDisplayCount(), cursorBefore) << "ShowCursor calls not balanced";
  return result;
}

// --- Tests --------------------------------------------------------------------

// The colour the module starts with: all zero.
TEST(ColourPicker, AZeroColourShowsZerosAndAPressAtTheCentrePicksWhite) {
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  const int32_t result = RunPicker(&colour, [&colour](HWND dialog) {
    EXPECT_EQ(WindowText(dialog), kPickerCaption);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDOK)), "OK");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), kCancelText);
    // See the head of this file: 32 bits at 24, 5-5-5 sections at 16.
    EXPECT_EQ(CurrentRowSurface().displayMode, ScreenDepth() == 16 ? 15 : 32);

    RECT window;
    ASSERT_TRUE(GetWindowRect(dialog, &window));
    EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) + window.left - window.right) / 2);
    EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) + window.top - window.bottom) / 2);

    ExpectLabels(dialog, {"H:  0", "S:  0", "V:  0", "R:  0", "G:  0", "B:  0"});
    ExpectPicture(dialog, colour);

    const SIZE disc = ClientSizeOf(dialog, IDC_PICKER_DISC);
    const POINT centre = OnControl(dialog, IDC_PICKER_DISC, disc.cy / 2, disc.cy / 2);
    Drag(dialog, centre, centre);
    ExpectColour({255, 255, 255, 180, 0, 255}, colour);
    ExpectLabels(dialog, {"H:180", "S:  0", "V:100", "R:100", "G:100", "B:100"});
    ExpectPicture(dialog, colour);
  });
  EXPECT_EQ(result, 0);
}

// The disc: hue follows the angle round the centre, saturation the distance,
// 255 at and beyond the rim; a value of 0 becomes 255, any other stays.
TEST(ColourPicker, DiscDrags) {
  struct Case {
    const char* what;
    PickerColour start;
    // Where the drag ends, in multiples of the disc's radius r from its
    // centre (dx = across * r / 2, dy = down * r / 2).
    int32_t across, down;
    int32_t hue, saturation, value;  // saturation -1: (trunc(distance) * 255) / r
    bool pureRed;
    std::vector<std::string> labels;  // empty: not checked
    // Where the drag starts, likewise in half radii from the centre; unset:
    // (r + 3, r + 5), off both the end's line and its column.
    std::optional<std::pair<int32_t, int32_t>> from = std::nullopt;
  } const cases[] = {
      {"left of the centre on the centre line", Hsv(0, 0, 0), -1, 0, 360, -1, 255, false, {}},
      {"beyond the rim on the left", Hsv(0, 0, 0), -3, 0, 360, 255, 255, true,
       {"H:360", "S:100", "V:100", "R:100", "G:  0", "B:  0"}},
      {"on the rim above the centre keeps a value of 128", Hsv(0, 0, 128), 0, -2, 90, 255, 128, false,
       {"H: 90", "S:100", "V: 50", "R: 26", "G: 50", "B:  0"}},
      {"beyond the rim below the centre", Hsv(100, 30, 200), 0, 3, 270, 255, 200, false, {}},
      {"right of the centre", Hsv(300, 255, 255), 1, 0, 180, -1, 255, false, {}},
      // Straight along a line or a column: the pointer moves in x alone, or
      // in y alone, and the disc follows it all the same.
      {"along the centre line, from the right to beyond the rim on the left", Hsv(0, 0, 0), -3, 0, 360, 255, 255,
       true, {}, std::make_pair(1, 0)},
      {"along the centre column, from below to the rim above", Hsv(0, 0, 128), 0, -2, 90, 255, 128, false, {},
       std::make_pair(0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickerColour colour = c.start;
    RunPicker(&colour, [&](HWND dialog) {
      const SIZE disc = ClientSizeOf(dialog, IDC_PICKER_DISC);
      const int32_t r = disc.cy / 2;
      const int32_t dx = c.across * r / 2;
      const int32_t dy = c.down * r / 2;
      const POINT from = c.from ? OnControl(dialog, IDC_PICKER_DISC, r + c.from->first * r / 2, r + c.from->second * r / 2)
                                : OnControl(dialog, IDC_PICKER_DISC, r + 3, r + 5);
      Drag(dialog, from, OnControl(dialog, IDC_PICKER_DISC, r + dx, r + dy));
      const int32_t distance = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      const int32_t saturation = c.saturation >= 0 ? c.saturation : distance * 255 / r;
      ExpectColour(Hsv(c.hue, saturation, c.value), colour);
      if (c.pureRed) ExpectColour({255, 0, 0, 360, 255, 255}, colour);
      if (!c.labels.empty()) ExpectLabels(dialog, c.labels);
      ExpectPicture(dialog, colour);
    });
  }
}

// The value bar: white at the top line, black at the bottom line, the clamped
// end beyond either; hue and saturation stay.
TEST(ColourPicker, ValueBarDrags) {
  PickerColour colour = Hsv(200, 200, 100);
  RunPicker(&colour, [&colour](HWND dialog) {
    const SIZE bar = ClientSizeOf(dialog, IDC_PICKER_VALUE_BAR);
    const int32_t h = bar.cy;
    struct Case {
      const char* what;
      int32_t y;
      int32_t value;
    } const cases[] = {
        {"top line", 0, 255},
        {"bottom line", h - 1, 0},
        {"above the bar", -15, 255},
        {"below the bar", h + 15, 0},
        {"a quarter down", h / 4, (h - h / 4 - 1) * 255 / (h - 1)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Drag(dialog, OnControl(dialog, IDC_PICKER_VALUE_BAR, bar.cx / 2, h / 2),
           OnControl(dialog, IDC_PICKER_VALUE_BAR, bar.cx / 2, c.y));
      ExpectColour(Hsv(200, 200, c.value), colour);
      ExpectPicture(dialog, colour);
    }
    char valueLabel[16];
    snprintf(valueLabel, sizeof valueLabel, "V:%3d", static_cast<int>(cases[4].value * 100 / 255));
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_PICKER_VALUE_LABEL)), valueLabel);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_PICKER_HUE_LABEL)), "H:200");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_PICKER_SATURATION_LABEL)), "S: 78");
  });
}

// The channel bars: black at the left column, the pure channel at the right
// one, the clamped end beyond either; the other channels stay and hue,
// saturation and value follow.
TEST(ColourPicker, ChannelBarDrags) {
  const char* const names[3] = {"red", "green", "blue"};
  for (int32_t channel = kChannelRed; channel <= kChannelBlue; ++channel) {
    SCOPED_TRACE(names[channel]);
    PickerColour colour = Rgb(10, 100, 200);
    RunPicker(&colour, [channel, &colour](HWND dialog) {
      const int id = IDC_PICKER_RED_BAR + channel;
      const SIZE bar = ClientSizeOf(dialog, id);
      const int32_t w = bar.cx;
      struct Case {
        const char* what;
        int32_t x;
        int32_t level;
      } const cases[] = {
          {"right column", w - 1, 255},
          {"left column", 0, 0},
          {"right of the bar", w + 15, 255},
          {"left of the bar", -15, 0},
          {"a third across", w / 3, (w / 3) * 255 / (w - 1)},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PickerColour before = colour;
        Drag(dialog, OnControl(dialog, id, w / 2, bar.cy / 2), OnControl(dialog, id, c.x, bar.cy / 2));
        const int32_t levels[3] = {channel == kChannelRed ? c.level : before.red,
                                   channel == kChannelGreen ? c.level : before.green,
                                   channel == kChannelBlue ? c.level : before.blue};
        ExpectColour(Rgb(levels[0], levels[1], levels[2]), colour);
        ExpectPicture(dialog, colour);
      }
    });
  }
}

// Black reached through the value bar keeps its hue and saturation, also when
// the red bar is then dragged to its left end (red is 0 already, so nothing
// changes); from a nonzero red alone, the left end gives black with hue,
// saturation and value 0.
TEST(ColourPicker, BlackKeepsOrLosesItsHue) {
  PickerColour colour = Hsv(200, 200, 100);
  RunPicker(&colour, [&colour](HWND dialog) {
    const SIZE value = ClientSizeOf(dialog, IDC_PICKER_VALUE_BAR);
    Drag(dialog, OnControl(dialog, IDC_PICKER_VALUE_BAR, 2, value.cy / 2),
         OnControl(dialog, IDC_PICKER_VALUE_BAR, 2, value.cy + 20));
    ExpectColour({0, 0, 0, 200, 200, 0}, colour);
    const SIZE red = ClientSizeOf(dialog, IDC_PICKER_RED_BAR);
    Drag(dialog, OnControl(dialog, IDC_PICKER_RED_BAR, 0, red.cy / 2), OnControl(dialog, IDC_PICKER_RED_BAR, -20, 2));
    ExpectColour({0, 0, 0, 200, 200, 0}, colour);
    ExpectLabels(dialog, {"H:200", "S: 78", "V:  0", "R:  0", "G:  0", "B:  0"});
    ExpectPicture(dialog, colour);
  });
  colour = Rgb(150, 0, 0);
  RunPicker(&colour, [&colour](HWND dialog) {
    const SIZE bar = ClientSizeOf(dialog, IDC_PICKER_RED_BAR);
    Drag(dialog, OnControl(dialog, IDC_PICKER_RED_BAR, bar.cx / 2, 3), OnControl(dialog, IDC_PICKER_RED_BAR, 0, 3));
    ExpectColour({0, 0, 0, 0, 0, 0}, colour);
    ExpectLabels(dialog, {"H:  0", "S:  0", "V:  0", "R:  0", "G:  0", "B:  0"});
    ExpectPicture(dialog, colour);
  });
}

// A press outside the five controls changes nothing, and neither does a press
// whose button is already up when the picker handles it.
TEST(ColourPicker, PressesThatChangeNothing) {
  const PickerColour start = Hsv(40, 180, 230);
  PickerColour colour = start;
  RunPicker(&colour, [&start, &colour](HWND dialog) {
    const SIZE disc = ClientSizeOf(dialog, IDC_PICKER_DISC);
    const SIZE value = ClientSizeOf(dialog, IDC_PICKER_VALUE_BAR);
    struct Case {
      const char* what;
      POINT at;
    } const cases[] = {
        {"between the disc and the value bar", OnControl(dialog, IDC_PICKER_DISC, disc.cx + 3, disc.cy / 2)},
        {"between the value bar and the red bar", OnControl(dialog, IDC_PICKER_VALUE_BAR, value.cx + 5, 4)},
        {"on the hue label", OnControl(dialog, IDC_PICKER_HUE_LABEL, 3, 3)},
        {"on the swatch", OnControl(dialog, IDC_PICKER_SWATCH, 5, 5)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Drag(dialog, c.at, OnControl(dialog, IDC_PICKER_DISC, 4, disc.cy / 2));
      ExpectColour(start, colour);
    }
    // The button is up: the loop tests it before its first pass.
    const POINT inside = OnControl(dialog, IDC_PICKER_DISC, 5, disc.cy / 2);
    char arguments[60];
    snprintf(arguments, sizeof arguments, "mousemove %ld %ld", inside.x, inside.y);
    EXPECT_TRUE(XdoToolAndWait(arguments));
    Sleep(150);
    PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    SettleDialog(dialog);
    ExpectColour(start, colour);
    ExpectLabels(dialog, {"H: 40", "S: 70", "V: 90", "R: 90", "G: 68", "B: 26"});
    ExpectPicture(dialog, colour);
  });
}

// With the buttons swapped for the left hand the press that starts tracking
// comes from the physical right button: the loop follows the pointer for as
// long as that button is held, here from near the centre to beyond the rim
// on the left, which picks pure red.
TEST(ColourPicker, SwappedButtonsTrackWhileThePhysicalRightButtonIsHeld) {
  const SwappedButtons swapped;
  ASSERT_NE(GetSystemMetrics(SM_SWAPBUTTON), 0) << "SwapMouseButton did not take";
  PickerColour colour = Hsv(0, 0, 0);
  RunPicker(&colour, [&colour](HWND dialog) {
    const SIZE disc = ClientSizeOf(dialog, IDC_PICKER_DISC);
    const int32_t r = disc.cy / 2;
    DragWithTheRightButton(dialog, OnControl(dialog, IDC_PICKER_DISC, r + 3, r + 5),
                           OnControl(dialog, IDC_PICKER_DISC, r - 3 * r / 2, r));
    ExpectColour({255, 0, 0, 360, 255, 255}, colour);
    ExpectPicture(dialog, colour);
  });
}

// A full repaint draws each marker once more over fresh gradients; the picture
// of this colour is the one kept for the documentation.
TEST(ColourPicker, RepaintShowsTheCurrentColour) {
  PickerColour colour = Hsv(30, 190, 230);
  RunPicker(&colour, [&colour](HWND dialog) {
    ExpectPicture(dialog, colour);
    for (int i = 0; i < 2; ++i) {
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      SettleDialog(dialog);
      ExpectPicture(dialog, colour);
    }
    ExpectLabels(dialog, {"H: 30", "S: 74", "V: 90", "R: 90", "G: 55", "B: 22"});
    EXPECT_TRUE(SaveWindowPicture(dialog, "picker"));
  });
}

// OK ends with 1, Cancel and the close box with 0; whichever it was, the
// colour handed back is the one picked last, and an opening over it shows it.
TEST(ColourPicker, EndingsKeepTheLastColour) {
  struct Case {
    const char* what;
    Ending ending;
    int32_t result;
    int32_t x, y;  // where the disc is pressed before the picker ends
  } const cases[] = {
      {"OK", Ending::kClickOk, 1, 20, 30},
      {"Cancel", Ending::kClickCancel, 0, 60, 20},
      {"close box", Ending::kCloseBox, 0, 70, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickerColour colour = Hsv(0, 0, 0);
    PickerColour picked = {};
    const int32_t result = RunPicker(
        &colour,
        [&](HWND dialog) {
          const POINT at = OnControl(dialog, IDC_PICKER_DISC, c.x, c.y);
          Drag(dialog, at, at);
          picked = colour;
          EXPECT_EQ(picked.value, 255) << "the press on the disc did not pick";
        },
        c.ending);
    EXPECT_EQ(result, c.result);
    ExpectColour(picked, colour);
    char labels[kPickerLabelCount][kPickerLabelSize];
    FormatPickerLabels(picked, labels);
    RunPicker(&colour, [&](HWND dialog) {
      ExpectColour(picked, colour);
      ExpectLabels(dialog, {labels[0], labels[1], labels[2], labels[3], labels[4], labels[5]});
      ExpectPicture(dialog, colour);
    });
  }
}

// The painting routines on controls of sizes the template never has: any size
// paints without a fault, a gradient wider than the surface's 640 pixels is
// cut there (the columns beyond keep what the control drew itself), and the
// markers and the swatch follow the same rules as in the dialog.
TEST(ColourPicker, PaintingOnControlsOfOtherSizes) {
  struct Case {
    const char* what;
    int32_t width, height;
  } const cases[] = {
      {"one pixel", 1, 1},      {"one column", 1, 30},  {"one line", 30, 1},
      {"no pixels", 0, 0},      {"odd sizes", 25, 9},   {"wider than the surface", 700, 12},
  };
  const int ids[6] = {IDC_PICKER_DISC, IDC_PICKER_VALUE_BAR, IDC_PICKER_RED_BAR,
                      IDC_PICKER_GREEN_BAR, IDC_PICKER_BLUE_BAR, IDC_PICKER_SWATCH};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestOwnerWindow();  // registers the window class
    const HWND host = CreateWindowA(kTestOwnerClass, "", WS_POPUP | WS_VISIBLE, 0, 160, 760,
                                    6 * (c.height + 4) + 4, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    for (int i = 0; i < 6; ++i) {
      CreateWindowA("Static", "", WS_CHILD | WS_VISIBLE | (i == 1 ? SS_GRAYRECT : SS_BLACKRECT), 2,
                    2 + i * (c.height + 4), c.width, c.height, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])),
                    GetModuleHandleA(nullptr), nullptr);
    }
    PumpMessages(150);
    const PickerColour colour = Hsv(120, 128, 200);
    PrepareRowSurface(host);
    Picture before[5];
    CaptureGradients(host, ids, before);
    // Each painter is handed the control's context and client rectangle.
    const auto paint = [host](int id, const std::function<void(HDC, const RECT&)>& painter) {
      const ControlDc control(host, id, ControlDc::kClipToClient);
      ASSERT_TRUE(control) << "control " << id;
      painter(control.dc(), control.client());
    };
    paint(IDC_PICKER_DISC, PaintHueWheel);
    paint(IDC_PICKER_VALUE_BAR, PaintValueBar);
    for (int32_t channel = kChannelRed; channel <= kChannelBlue; ++channel) {
      paint(IDC_PICKER_RED_BAR + channel, [channel](HDC dc, const RECT& client) { PaintChannelBar(dc, client, channel); });
    }
    paint(IDC_PICKER_SWATCH, [&colour](HDC dc, const RECT& client) { PaintPickerSwatch(dc, client, colour); });
    Picture bare[5];
    Picture drawn[5];
    CaptureAroundToggle(host, ids, colour, bare, drawn);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(kControlNames[i]);
      const Picture& picture = bare[i];
      ASSERT_EQ(picture.width, c.width);
      ASSERT_EQ(picture.height, c.height);
      const int32_t cut = c.width > 640 ? 640 : c.width;
      const std::vector<uint32_t> gradient = ExpectedGradient(ids[i], cut, c.height);
      std::vector<uint32_t> expected = before[i].pixels;
      for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < cut; ++x) expected[static_cast<size_t>(y) * c.width + x] = gradient[static_cast<size_t>(y) * cut + x];
      }
      ExpectPixels("gradient", picture, expected);
      ExpectPixels("markers", drawn[i], WithMarkers(picture, ids[i], colour));
      EXPECT_EQ(Capture(GetDlgItem(host, ids[i])).pixels, picture.pixels) << "toggling the markers twice changed it";
    }
    const Picture swatch = Capture(GetDlgItem(host, IDC_PICKER_SWATCH));
    ExpectPixels("swatch", swatch,
                 std::vector<uint32_t>(swatch.pixels.size(), SolidOnScreen(colour.red, colour.green,
                                                                           colour.blue)));
    ReleaseRowSurface();
    DestroyWindow(host);
  }
}

// Painting gives back every object it makes. Thousands of cycles run with
// only a few GDI handles to spare: each redraws the markers, the labels and
// the swatch for a new colour as a tracking pass does, and every tenth one
// repaints the whole picker as WM_PAINT does. A brush, pen, region or device
// context kept by any of them uses up a spare handle at once.
TEST(ColourPicker, PaintingGivesBackEveryGdiObject) {
  constexpr int kSpare = 64;
  constexpr int kCycles = 2000;
  PickerColour colour = Hsv(30, 190, 230);
  const HWND owner = TestOwnerWindow();
  PrepareRowSurface(owner);
  const HWND dialog = CreateDialogParamA(PluginModule(), IDD_PICKER, owner, PickerDialogProc,
                                         reinterpret_cast<LPARAM>(&colour));
  ASSERT_NE(dialog, nullptr);
  PumpMessages(150);
  const auto cycle = [dialog, &colour](int k) {
    if (k % 10 == 0) PaintPicker(dialog, colour);
    ToggleMarkers(dialog, colour);
    colour = Hsv((k * 7) % 361, (k * 5) % 256, 255 - (k * 3) % 256);
    ToggleMarkers(dialog, colour);
    UpdatePickerLabels(dialog, colour);
    const ControlDc swatch(dialog, IDC_PICKER_SWATCH);
    if (swatch) PaintPickerSwatch(swatch.dc(), swatch.client(), colour);
  };
  // Whatever the window system makes once and keeps is made now.
  cycle(0);
  PumpMessages(50);
  {
    const GdiHeadroom headroom(kSpare);
    ASSERT_TRUE(headroom.Filled()) << "no ceiling on GDI handles found";
    ASSERT_EQ(headroom.Spare(), kSpare);
    for (int k = 1; k <= kCycles; ++k) {
      cycle(k);
      ASSERT_EQ(headroom.Spare(), kSpare) << "after cycle " << k;
    }
    // The labels' texts changed on every cycle: their repaints count too.
    PumpMessages(100);
    EXPECT_EQ(headroom.Spare(), kSpare) << "after the labels repainted";
    // And the spares were enough for the painting itself: the last colour is
    // on the screen.
    ExpectPicture(dialog, colour);
  }
  DestroyWindow(dialog);
  ReleaseRowSurface();
}

}  // namespace
