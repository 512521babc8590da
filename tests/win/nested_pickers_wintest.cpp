// A second colour picker opened while one is open, the two ways a host can
// bring it about: a command that reaches the settings dialog whose picker is
// up (a posted "他の色(&O)..."), or FilterOption called again with no owner,
// whose own settings dialog then opens a picker. The inner picker shares the
// outer one's row surface; when it ends, the outer picker still has its
// surface and draws its gradients, and when that ends, the surface's context
// and section are deleted.
//
// This program links the Windows layer itself (its dialog templates come from
// this program's resources), so that it can look at the surface. FilterOption
// runs its modal loop on this thread; a driver thread finds the dialogs,
// works them with posted messages (a button that opens a nested modal dialog
// must be clicked that way) and records what it sees, which this thread
// checks after FilterOption has returned.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "options_dialog/options_dialog_win32.h"
#include "picker/row_surface_win32.h"
#include "picker_support.h"
#include "resources/resource.h"
#include "resources/title.h"
#include "wine_support.h"

namespace {

constexpr UINT kOpenSecondSettings = WM_APP + 1;

// The directory of the second FilterOption call, and what it returned.
std::string g_secondDirectory;
int32_t g_secondResult = -1;

// The test's host window, taught to call FilterOption again with no owner
// when a message is posted to it, as a host that does so from its own window.
WNDPROC g_hostWindowProc = nullptr;
LRESULT CALLBACK ReentryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kOpenSecondSettings) {
    g_secondResult = FilterOption(nullptr, g_secondDirectory.c_str());
    return 0;
  }
  return CallWindowProcA(g_hostWindowProc, window, message, wParam, lParam);
}

HWND ReentryWindow() {
  if (g_hostWindowProc == nullptr) {
    g_hostWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(TestOwnerWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReentryProc)));
  }
  return TestOwnerWindow();
}

// The visible windows of `thread` with the given caption.
std::vector<HWND> WindowsWithCaption(DWORD thread, const char* caption) {
  struct Search {
    const char* caption;
    std::vector<HWND> found;
  } search = {caption, {}};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM parameter) -> BOOL {
        Search* s = reinterpret_cast<Search*>(parameter);
        if (IsWindowVisible(window) && WindowText(window) == s->caption) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for a window with the caption that is none of `known`.
HWND WaitForNewWindow(DWORD thread, const char* caption, const std::vector<HWND>& known) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND window : WindowsWithCaption(thread, caption)) {
          if (std::find(known.begin(), known.end(), window) == known.end()) found = window;
        }
        return found != nullptr;
      },
      10000);
  return found;
}

// Ends a dialog with a posted command and waits until it is gone.
bool EndWith(HWND dialog, WPARAM command) {
  PostMessageA(dialog, WM_COMMAND, command, 0);
  return WaitFor([&] { return !IsWindow(dialog); }, 5000);
}

// What the driver saw.
struct NestedRun {
  std::vector<std::string> problems;
  RowSurface outer = {};              // as the outer picker prepared it
  HDC whileInnerOpen = nullptr;       // the surface's context while the inner picker is open
  std::vector<size_t> innerGradients;
  HDC afterInner = nullptr;           // the surface's context once the inner picker has ended
  bool outerObjectsAlive = false;     // its context and section still exist then
  std::vector<size_t> outerGradients; // what the outer picker draws when repainted then
};

enum Opening { kPostedCommand, kSecondFilterOption };

void Drive(DWORD thread, Opening opening, NestedRun* run) {
  auto problem = [&](const std::string& what) { run->problems.push_back(what); };
  const HWND settings = WaitForNewWindow(thread, WZ_TITLE, {});
  if (settings == nullptr) return problem("the settings dialog did not appear");
  PostMessageA(GetDlgItem(settings, IDC_OTHER_COLOUR), BM_CLICK, 0, 0);
  const HWND outer = WaitForNewWindow(thread, kPickerCaption, {});
  if (outer == nullptr) return problem("the picker did not appear");
  SettleDialog(outer);
  run->outer = CurrentRowSurface();

  HWND secondSettings = nullptr;
  if (opening == kPostedCommand) {
    PostMessageA(settings, WM_COMMAND, IDC_OTHER_COLOUR, 0);
  } else {
    PostMessageA(ReentryWindow(), kOpenSecondSettings, 0, 0);
    secondSettings = WaitForNewWindow(thread, WZ_TITLE, {settings});
    if (secondSettings == nullptr) return problem("the second settings dialog did not appear");
    if (GetWindow(secondSettings, GW_OWNER) != nullptr) problem("the second settings dialog has an owner");
    PostMessageA(GetDlgItem(secondSettings, IDC_OTHER_COLOUR), BM_CLICK, 0, 0);
  }
  const HWND inner = WaitForNewWindow(thread, kPickerCaption, {outer});
  if (inner == nullptr) return problem("the second picker did not appear");
  SettleDialog(inner);
  run->whileInnerOpen = CurrentRowSurface().memory;
  run->innerGradients = GradientColourCounts(inner);
  if (!EndWith(inner, IDCANCEL)) problem("the second picker did not end");
  if (secondSettings != nullptr && !EndWith(secondSettings, IDCANCEL)) problem("the second settings dialog did not end");

  SettleDialog(outer);
  run->afterInner = CurrentRowSurface().memory;
  run->outerObjectsAlive = GetObjectType(run->outer.memory) == OBJ_MEMDC &&
                           GetObjectType(run->outer.section) == OBJ_BITMAP;
  // Everything the outer picker shows, painted again now.
  RedrawWindow(outer, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  SettleDialog(outer);
  run->outerGradients = GradientColourCounts(outer);
  if (!EndWith(outer, IDCANCEL)) problem("the picker did not end");
  if (!EndWith(settings, IDCANCEL)) problem("the settings dialog did not end");
}

TEST(NestedPickers, TheInnerPickerSharesTheSurfaceAndTheOuterOneKeepsIt) {
  ASSERT_NE(TestOwnerWindow(), nullptr);
  ASSERT_NE(ReentryWindow(), nullptr);
  const std::string folder = MakeTestFolder();
  ASSERT_FALSE(folder.empty());
  g_secondDirectory = folder;
  const struct {
    const char* name;
    Opening opening;
  } cases[] = {
      {"a posted command opens the picker again", kPostedCommand},
      {"FilterOption again with no owner, and its picker", kSecondFilterOption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_secondResult = -1;
    NestedRun run;
    std::thread driver(Drive, GetCurrentThreadId(), c.opening, &run);
    const int32_t result = FilterOption(TestOwnerWindow(), folder.c_str());
    driver.join();

    EXPECT_EQ(result, 1);
    for (const std::string& p : run.problems) ADD_FAILURE() << p;
    if (c.opening == kSecondFilterOption) {
      EXPECT_EQ(g_secondResult, 1) << "the second FilterOption's result";
    }
    ASSERT_NE(run.outer.memory, nullptr) << "the outer picker had no surface";
    ASSERT_NE(run.outer.section, nullptr);
    EXPECT_EQ(run.whileInnerOpen, run.outer.memory) << "the inner picker replaced the surface";
    EXPECT_EQ(run.afterInner, run.outer.memory) << "the inner picker's end took the surface from the outer one";
    EXPECT_TRUE(run.outerObjectsAlive) << "the outer surface's context or section was deleted under it";
    ASSERT_EQ(run.innerGradients.size(), 5u);
    ASSERT_EQ(run.outerGradients.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_GT(run.innerGradients[i], 8u) << "the inner picker's gradient control " << i;
      EXPECT_GT(run.outerGradients[i], 8u) << "the outer picker's gradient control " << i << " after the inner ended";
    }
    // Both pickers have ended: the one surface is gone, and nothing leaked.
    EXPECT_EQ(CurrentRowSurface().memory, nullptr);
    EXPECT_EQ(GetObjectType(run.outer.memory), 0u) << "the surface's context was never deleted";
    EXPECT_EQ(GetObjectType(run.outer.section), 0u) << "the surface's section was never deleted";
    EXPECT_TRUE(FolderEntries(folder).empty()) << "Cancel saved something";
  }
  RemoveTestFolder(folder);
}

}  // namespace
