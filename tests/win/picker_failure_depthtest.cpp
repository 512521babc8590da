// The colour picker when its off-screen surface cannot be created, end to
// end: OpenColourPicker shows the message box "ERROR1" / "error" (the one
// message the plug-in ever shows), and once it is dismissed the picker opens
// and works without its gradients: a real press at the disc's centre still
// picks white, and OK still ends it with 1. The next opening, without the
// failure, has its gradients back.
//
// The failure comes from the row surface's test hook (picker/row_surface_win32.h).
// A WH_CBT hook on this thread sees both dialog boxes activate: it answers the
// message box and hands the picker to a second thread, which looks at it, drives
// it with xdotool and ends it, while OpenColourPicker keeps this thread in the
// modal loops. The second thread only records what it sees; this thread checks
// it after the picker has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "picker/picker_colour.h"
#include "picker/picker_win32.h"
#include "picker/row_surface_win32.h"
#include "resources/resource.h"
#include "wine_support.h"
#include "wine_support.h"

namespace {

const char kPickerCaption[] = "\x90\x46\x91\x49\x91\xf0";  // 色選択 in code page 932

// What the hook saw of the message boxes, and the picker it found.
struct Seen {
  int messageBoxes = 0;
  std::string text;
  std::string caption;
  HWND owner = nullptr;
  bool hasCancel = true;
  int pickers = 0;
};
Seen g_seen;
std::atomic<HWND> g_picker{nullptr};
HHOOK g_hook = nullptr;

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM) {
  char name[32] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Static") == 0 && g_seen.text.empty()) g_seen.text = WindowText(child);
  return TRUE;
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char name[32] = {};
    GetClassNameA(box, name, sizeof name);
    if (lstrcmpA(name, "#32770") == 0) {
      if (WindowText(box) == kPickerCaption) {
        if (g_picker.exchange(box) != box) ++g_seen.pickers;
      } else {
        ++g_seen.messageBoxes;
        g_seen.caption = WindowText(box);
        char text[256] = {};
        if (GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0) {
          g_seen.text = text;
        } else {
          EnumChildWindows(box, FindStaticText, 0);
        }
        g_seen.owner = GetWindow(box, GW_OWNER);
        g_seen.hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

HWND Owner() {
  static HWND owner = nullptr;
  if (owner == nullptr) {
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.hInstance = GetModuleHandleA(nullptr);
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    type.lpszClassName = "PickerFailureOwner";
    RegisterClassA(&type);
    owner = CreateWindowA(type.lpszClassName, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 120, nullptr,
                          nullptr, type.hInstance, nullptr);
  }
  return owner;
}

// Returns once the picker's thread is idle in the dialog's message loop and
// nothing in the dialog waits to be painted.
void Settle(HWND dialog) {
  for (int i = 0; i < 200; ++i) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
    bool pending = GetUpdateRect(dialog, nullptr, FALSE) != FALSE;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      pending = pending || GetUpdateRect(child, nullptr, FALSE) != FALSE;
    }
    if (!pending) break;
    Sleep(20);
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
}

// The control's client area as it is on the screen, one 0xRRGGBB a pixel.
std::vector<uint32_t> ReadControl(HWND control, SIZE* size) {
  std::vector<uint32_t> pixels;
  RECT client = {};
  if (!GetClientRect(control, &client) || client.right <= 0 || client.bottom <= 0) return pixels;
  *size = {client.right, client.bottom};
  HDC dc = GetDC(control);
  if (dc == nullptr) return pixels;
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (section != nullptr) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t* bgrx = static_cast<const uint32_t*>(bits);
    pixels.assign(bgrx, bgrx + static_cast<size_t>(client.right) * client.bottom);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(memory, previous);
    DeleteObject(section);
  }
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(control, dc);
  return pixels;
}

// How many colours the five gradient controls show, in control order.
std::vector<size_t> GradientColourCounts(HWND dialog) {
  std::vector<size_t> counts;
  for (int id : {IDC_PICKER_DISC, IDC_PICKER_VALUE_BAR, IDC_PICKER_RED_BAR, IDC_PICKER_GREEN_BAR,
                 IDC_PICKER_BLUE_BAR}) {
    SIZE size = {};
    const std::vector<uint32_t> pixels = ReadControl(GetDlgItem(dialog, id), &size);
    counts.push_back(std::set<uint32_t>(pixels.begin(), pixels.end()).size());
  }
  return counts;
}

POINT ClientToScreenOf(HWND dialog, int id, LONG x, LONG y) {
  POINT point = {x, y};
  ClientToScreen(GetDlgItem(dialog, id), &point);
  return point;
}

// A real press and release at `at`. The button is held for a moment, as a
// person holds it: the picker tests the button when it handles the press, and
// a press already released by then changes nothing.
bool RealClick(HWND dialog, POINT at) {
  char arguments[120];
  snprintf(arguments, sizeof arguments, "mousemove %ld %ld mousedown 1 sleep 0.3 mouseup 1", at.x, at.y);
  const bool done = XdoToolAndWait(arguments);
  Sleep(150);
  if (IsWindow(dialog)) Settle(dialog);
  return done;
}

// What the second thread saw of the picker.
struct PickerRun {
  bool opened = false;
  bool ended = false;
  std::vector<size_t> colourCounts;
  PickerColour afterPress = {-1, -1, -1, -1, -1, -1};
  std::vector<std::string> labels;
  uint32_t swatchCentre = 0x123456;
  bool surfaceEmpty = false;
  bool pressed = false;
};

// Opens the picker; once it is up, `script` runs on a second thread and the
// picker is then ended with a real click on OK (or a posted Cancel).
int32_t RunPicker(PickerRun* run, bool pressAtCentre, bool clickOk) {
  g_seen = Seen();
  g_picker = nullptr;
  g_hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  if (g_hook == nullptr) return -100;
  std::thread driver([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && dialog == nullptr; ++i) {
      dialog = g_picker;
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    run->opened = true;
    Settle(dialog);
    run->surfaceEmpty = g_rowSurface.pixels == nullptr && g_rowSurface.section == nullptr;
    run->colourCounts = GradientColourCounts(dialog);
    SaveWindowPicture(dialog, pressAtCentre ? "picker-without-surface" : "picker-surface-again");
    if (pressAtCentre) {
      RECT disc = {};
      GetClientRect(GetDlgItem(dialog, IDC_PICKER_DISC), &disc);
      const LONG r = disc.bottom / 2;
      run->pressed = RealClick(dialog, ClientToScreenOf(dialog, IDC_PICKER_DISC, r, r));
      run->afterPress = g_pickerColour;
      for (int id = IDC_PICKER_HUE_LABEL; id <= IDC_PICKER_BLUE_LABEL; ++id) {
        run->labels.push_back(WindowText(GetDlgItem(dialog, id)));
      }
      SIZE size = {};
      const std::vector<uint32_t> swatch = ReadControl(GetDlgItem(dialog, IDC_PICKER_SWATCH), &size);
      if (!swatch.empty()) run->swatchCentre = swatch[static_cast<size_t>(size.cy / 2) * size.cx + size.cx / 2];
      SaveWindowPicture(dialog, "picker-without-surface-white");
    }
    if (clickOk) {
      RECT ok = {};
      GetClientRect(GetDlgItem(dialog, IDOK), &ok);
      RealClick(dialog, ClientToScreenOf(dialog, IDOK, ok.right / 2, ok.bottom / 2));
    } else {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    for (int i = 0; i < 300 && IsWindow(dialog); ++i) Sleep(10);
    run->ended = !IsWindow(dialog);
    if (!run->ended) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const int32_t result = OpenColourPicker(Owner());
  driver.join();
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  return result;
}

std::string Describe(const PickerColour& c) {
  char text[120];
  snprintf(text, sizeof text, "rgb (%d, %d, %d) hsv (%d, %d, %d)", static_cast<int>(c.red),
           static_cast<int>(c.green), static_cast<int>(c.blue), static_cast<int>(c.hue),
           static_cast<int>(c.saturation), static_cast<int>(c.value));
  return text;
}

TEST(PickerWithoutSurface, ShowsError1ThenWorksWithoutGradientsAndEndsWithOk) {
  ASSERT_NE(Owner(), nullptr);
  g_pickerColour = {0, 0, 0, 0, 0, 0};
  g_failNextSectionForTest = 1;
  PickerRun run;
  const int32_t result = RunPicker(&run, true, true);

  EXPECT_EQ(g_seen.messageBoxes, 1) << "exactly one message box";
  EXPECT_EQ(g_seen.text, "ERROR1");
  EXPECT_EQ(g_seen.caption, "error");
  EXPECT_EQ(g_seen.owner, Owner()) << "owned by the window the picker was opened for";
  EXPECT_FALSE(g_seen.hasCancel) << "only an OK button";
  EXPECT_EQ(g_failNextSectionForTest, 0);

  ASSERT_TRUE(run.opened) << "the picker did not open after the message";
  EXPECT_EQ(g_seen.pickers, 1);
  EXPECT_TRUE(run.surfaceEmpty) << "no pixel memory while the picker is open";
  // No gradient: each control shows its own plain fill and the inverting
  // markers, a handful of colours where a gradient has hundreds.
  ASSERT_EQ(run.colourCounts.size(), 5u);
  for (size_t i = 0; i < run.colourCounts.size(); ++i) {
    EXPECT_LE(run.colourCounts[i], 4u) << "gradient control " << i << " shows " << run.colourCounts[i] << " colours";
  }
  EXPECT_TRUE(run.pressed) << "xdotool failed";
  EXPECT_EQ(Describe(run.afterPress), Describe({255, 255, 255, 180, 0, 255})) << "a press at the centre picks white";
  EXPECT_EQ(run.labels, (std::vector<std::string>{"H:180", "S:  0", "V:100", "R:100", "G:100", "B:100"}));
  EXPECT_EQ(run.swatchCentre, 0xFFFFFFu) << "the swatch is white";
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(result, 1) << "OK ends the picker with 1";
  EXPECT_EQ(Describe(g_pickerColour), Describe({255, 255, 255, 180, 0, 255}));
  EXPECT_EQ(g_rowSurface.memory, nullptr) << "the surface is released after the picker ends";
}

TEST(PickerWithoutSurface, TheNextOpeningHasItsGradientsAgain) {
  ASSERT_NE(Owner(), nullptr);
  ASSERT_EQ(g_failNextSectionForTest, 0);
  const PickerColour before = g_pickerColour;
  PickerRun run;
  const int32_t result = RunPicker(&run, false, false);
  EXPECT_EQ(g_seen.messageBoxes, 0) << "no message this time";
  ASSERT_TRUE(run.opened);
  EXPECT_FALSE(run.surfaceEmpty);
  ASSERT_EQ(run.colourCounts.size(), 5u);
  for (size_t i = 0; i < run.colourCounts.size(); ++i) {
    EXPECT_GT(run.colourCounts[i], 8u) << "gradient control " << i << " shows " << run.colourCounts[i] << " colours";
  }
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Describe(g_pickerColour), Describe(before));
}

}  // namespace
