// The colour picker when its off-screen surface cannot be created, end to
// end: OpenColourPicker shows the message box "ERROR1" / "error" (the one
// message the plug-in ever shows), and once it is dismissed the picker opens
// and works without its gradients: a real press at the disc's centre still
// picks white, and OK still ends it with 1. The next opening, without the
// failure, has its gradients back.
//
// The failure comes from the row surface's test switch (picker/row_surface_win32.h,
// in the test build only).
// A WH_CBT hook on this thread sees both dialog boxes activate: it answers the
// message box and hands the picker to a second thread, which looks at it, drives
// it with xdotool and ends it, while OpenColourPicker keeps this thread in the
// modal loops. The second thread only records what it sees; this thread checks
// it after the picker has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "picker/picker_colour.h"
#include "picker/picker_win32.h"
#include "picker/row_surface_win32.h"
#include "picker_support.h"
#include "resources/resource.h"
#include "wine_support.h"

namespace {

// What the hook saw of the message boxes, and the picker it found.
struct Seen {
  MessageBoxSeen box;
  int pickers = 0;
};
Seen g_seen;
std::atomic<HWND> g_picker{nullptr};
HHOOK g_hook = nullptr;

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (HWND dialog = ActivatedDialog(code, wParam)) {
    if (WindowText(dialog) == kPickerCaption) {
      if (g_picker.exchange(dialog) != dialog) ++g_seen.pickers;
    } else {
      AnswerMessageBox(dialog, &g_seen.box);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// A real press and release at `at`. The button is held for a moment, as a
// person holds it: the picker tests the button when it handles the press, and
// a press already released by then changes nothing.
bool RealClick(HWND dialog, POINT at) {
  char arguments[120];
  snprintf(arguments, sizeof arguments, "mousemove %ld %ld mousedown 1 sleep 0.3 mouseup 1", at.x, at.y);
  const bool done = XdoToolAndWait(arguments);
  Sleep(150);
  if (IsWindow(dialog)) SettleDialog(dialog);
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
int32_t RunPicker(PickerColour* colour, PickerRun* run, bool pressAtCentre, bool clickOk) {
  g_seen = Seen();
  g_picker = nullptr;
  g_hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  if (g_hook == nullptr) return -100;
  std::thread driver([&] {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = g_picker) != nullptr; }, 10000)) return;
    run->opened = true;
    SettleDialog(dialog);
    run->surfaceEmpty = CurrentRowSurface().pixels == nullptr && CurrentRowSurface().section == nullptr;
    run->colourCounts = GradientColourCounts(dialog);
    SaveWindowPicture(dialog, pressAtCentre ? "picker-without-surface" : "picker-surface-again");
    if (pressAtCentre) {
      const LONG r = ClientSizeOf(dialog, IDC_PICKER_DISC).cy / 2;
      run->pressed = RealClick(dialog, OnControl(dialog, IDC_PICKER_DISC, r, r));
      run->afterPress = *colour;
      for (int id = IDC_PICKER_HUE_LABEL; id <= IDC_PICKER_BLUE_LABEL; ++id) {
        run->labels.push_back(WindowText(GetDlgItem(dialog, id)));
      }
      SIZE size = {};
      const std::vector<uint32_t> swatch = ClientAreaPixels(GetDlgItem(dialog, IDC_PICKER_SWATCH), &size);
      if (!swatch.empty()) run->swatchCentre = swatch[static_cast<size_t>(size.cy / 2) * size.cx + size.cx / 2];
      SaveWindowPicture(dialog, "picker-without-surface-white");
    }
    if (clickOk) {
      const SIZE ok = ClientSizeOf(dialog, IDOK);
      RealClick(dialog, OnControl(dialog, IDOK, ok.cx / 2, ok.cy / 2));
    } else {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    run->ended = WaitFor([&] { return !IsWindow(dialog); }, 3000);
    if (!run->ended) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const int32_t result = OpenColourPicker(TestOwnerWindow(), colour);
  driver.join();
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  return result;
}

TEST(PickerWithoutSurface, ShowsError1ThenWorksWithoutGradientsAndEndsWithOk) {
  ASSERT_NE(TestOwnerWindow(), nullptr);
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  g_failNextSectionForTest = 1;
  PickerRun run;
  const int32_t result = RunPicker(&colour, &run, true, true);

  EXPECT_EQ(g_seen.box.count, 1) << "exactly one message box";
  EXPECT_EQ(g_seen.box.text, "ERROR1");
  EXPECT_EQ(g_seen.box.caption, "error");
  EXPECT_EQ(g_seen.box.owner, TestOwnerWindow()) << "owned by the window the picker was opened for";
  EXPECT_FALSE(g_seen.box.hasCancel) << "only an OK button";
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
  EXPECT_EQ(DescribeColour(run.afterPress), DescribeColour({255, 255, 255, 180, 0, 255}))
      << "a press at the centre picks white";
  EXPECT_EQ(run.labels, (std::vector<std::string>{"H:180", "S:  0", "V:100", "R:100", "G:100", "B:100"}));
  EXPECT_EQ(run.swatchCentre, 0xFFFFFFu) << "the swatch is white";
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(result, 1) << "OK ends the picker with 1";
  EXPECT_EQ(DescribeColour(colour), DescribeColour({255, 255, 255, 180, 0, 255}));
  EXPECT_EQ(CurrentRowSurface().memory, nullptr) << "the surface is released after the picker ends";
}

TEST(PickerWithoutSurface, TheNextOpeningHasItsGradientsAgain) {
  ASSERT_NE(TestOwnerWindow(), nullptr);
  ASSERT_EQ(g_failNextSectionForTest, 0);
  // Whatever test ran before, this opening asks for a section of its own.
  const PickerColour before = {255, 255, 255, 180, 0, 255};
  PickerColour colour = before;
  PickerRun run;
  const int32_t result = RunPicker(&colour, &run, false, false);
  EXPECT_EQ(g_seen.box.count, 0) << "no message this time";
  ASSERT_TRUE(run.opened);
  EXPECT_FALSE(run.surfaceEmpty);
  ASSERT_EQ(run.colourCounts.size(), 5u);
  for (size_t i = 0; i < run.colourCounts.size(); ++i) {
    EXPECT_GT(run.colourCounts[i], 8u) << "gradient control " << i << " shows " << run.colourCounts[i] << " colours";
  }
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(DescribeColour(colour), DescribeColour(before));
}

}  // namespace
