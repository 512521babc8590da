// The settings dialog, opened through WZ_QRL.dll the way the host opens it:
// the DLL loaded from beside this program, FilterOption found by ordinal 3,
// a folder of the test as the directory string and a window of the test as
// the parent. While FilterOption runs its modal loop on the test's thread, a
// driver thread finds the dialog by its caption and works it with real
// pointer and keyboard input made in the X server (xdotool); what the dialog
// did is then read back from the settings file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "picker_support.h"
#include "options_dialog/options_dialog_win32.h"
#include "plugin/plugin_win32.h"
#include "resources/resource.h"
#include "wine_support.h"

namespace {


// The settings dialog's caption "ルメカ" as the ANSI calls see it (code page 932).
const char kSettingsCaption[] = "\x83\x8B\x83\x81\x83\x4A";

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The six fields of a settings file, in file order.
struct Fields {
  int32_t red, green, blue, cellWidth, cellHeight, dotted;
};

// The 24 bytes of a settings file holding these fields, little-endian.
std::vector<uint8_t> FileBytes(const Fields& f) {
  std::vector<uint8_t> bytes;
  for (int32_t v : {f.red, f.green, f.blue, f.cellWidth, f.cellHeight, f.dotted}) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(u >> shift));
  }
  return bytes;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char two[4];
  for (uint8_t b : bytes) {
    snprintf(two, sizeof two, "%02X ", b);
    text += two;
  }
  return text.empty() ? "(empty)" : text;
}

// A visible top-level window of this process with the given caption.
HWND FindOwnWindow(const char* caption) {
  HWND window = FindWindowA(nullptr, caption);
  DWORD process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
  return window && process == GetCurrentProcessId() && IsWindowVisible(window) ? window : nullptr;
}

HWND WaitForWindow(const char* caption) {
  HWND found = nullptr;
  WaitFor([&] { return (found = FindOwnWindow(caption)) != nullptr; }, 10000);
  return found;
}

POINT CentreOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A real press and release of the left button at a screen point.
bool ClickAt(POINT p) {
  return XdoToolAndWait("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

bool ClickControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control && ClickAt(CentreOf(control));
}

// The window that has the keyboard focus on the dialog's thread.
HWND FocusOf(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// What is on the screen inside the window's client area, pixel by pixel.
std::vector<COLORREF> ClientPixels(HWND window) {
  std::vector<COLORREF> pixels;
  RECT client = {};
  POINT origin = {0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return pixels;
  for (uint32_t p : ScreenPixels(origin.x, origin.y, client.right, client.bottom)) {
    pixels.push_back(RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF));
  }
  return pixels;
}

// How many of the pixels differ from `colour`; every pixel when there are none.
size_t PixelsOtherThan(const std::vector<COLORREF>& pixels, COLORREF colour) {
  if (pixels.empty()) return SIZE_MAX;
  size_t count = 0;
  for (COLORREF p : pixels) count += p != colour;
  return count;
}

std::string ColourText(COLORREF c) {
  char text[32];
  snprintf(text, sizeof text, "(%u, %u, %u)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Waits until the settings dialog's swatch shows `colour` on screen. Returns
// "" or a description of what it showed instead.
std::string WaitForSwatch(HWND dialog, COLORREF colour) {
  HWND swatch = GetDlgItem(dialog, IDC_LINE_SWATCH);
  std::vector<COLORREF> pixels;
  if (WaitFor([&] {
        pixels = ClientPixels(swatch);
        return PixelsOtherThan(pixels, colour) == 0;
      })) {
    return "";
  }
  if (pixels.empty()) return "the swatch could not be read";
  size_t other = 0;
  while (other < pixels.size() && pixels[other] == colour) ++other;
  return std::to_string(PixelsOtherThan(pixels, colour)) + " of " + std::to_string(pixels.size()) +
         " swatch pixels are not " + ColourText(colour) + ", e.g. " + ColourText(pixels[other]);
}

// What the settings dialog shows of the record: the spacing edits' texts,
// the check box's state, and "" or what the swatch showed instead of `swatch`.
struct Shown {
  std::string width, height, swatch;
  UINT checked = 99;
};

Shown ReadShown(HWND dialog, COLORREF swatch) {
  Shown shown;
  shown.width = WindowText(GetDlgItem(dialog, IDC_CELL_WIDTH));
  shown.height = WindowText(GetDlgItem(dialog, IDC_CELL_HEIGHT));
  shown.checked = IsDlgButtonChecked(dialog, IDC_DOTTED);
  shown.swatch = WaitForSwatch(dialog, swatch);
  return shown;
}

// Replaces the text of an edit by typing: a real click into it, everything
// selected, then the keys. Returns "" or what went wrong.
std::string TypeInto(HWND dialog, int id, const std::string& text) {
  HWND edit = GetDlgItem(dialog, id);
  if (!edit || !ClickControl(dialog, id)) return "could not click edit " + std::to_string(id);
  if (!WaitFor([&] { return FocusOf(dialog) == edit; })) return "edit " + std::to_string(id) + " got no focus";
  SendMessageA(edit, EM_SETSEL, 0, -1);
  const bool typed = text.empty() ? XdoToolAndWait("key BackSpace") : XdoToolAndWait("type --delay 60 -- '" + text + "'");
  if (!typed) return "xdotool failed to type \"" + text + "\"";
  if (!WaitFor([&] { return WindowText(edit) == text; })) {
    return "edit " + std::to_string(id) + " shows \"" + WindowText(edit) + "\" after typing \"" + text + "\"";
  }
  return "";
}

// The checked state, once it differs from `before`.
LRESULT WaitForCheckChange(HWND dialog, LRESULT before) {
  LRESULT now = before;
  WaitFor([&] { return (now = IsDlgButtonChecked(dialog, IDC_DOTTED)) != before; });
  return now;
}

// A point inside the close box of a window's caption, found by hit testing
// along the caption from the right; {-1, -1} when there is none.
POINT CloseBoxOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  const int y = rect.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  int right = -1;
  for (int x = rect.right - 1; x > rect.left; --x) {
    const bool inside = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE;
    if (inside && right < 0) right = x;
    if (!inside && right >= 0) return {(x + 1 + right) / 2, y};
  }
  return {-1, -1};
}

// One run of FilterOption with a driver thread working the dialog.
struct DialogRun {
  std::function<void(HWND dialog)> drive;
  std::vector<std::string> problems;  // what the driver could not do or see
  HWND dialog = nullptr;
  int32_t result = 0;
};

void Problem(DialogRun* run, const std::string& what) {
  if (!what.empty()) run->problems.push_back(what);
}

DWORD WINAPI DriveDialog(void* parameter) {
  DialogRun* run = static_cast<DialogRun*>(parameter);
  run->dialog = WaitForWindow(kSettingsCaption);
  if (run->dialog == nullptr) {
    Problem(run, "the settings dialog did not appear");
    return 0;
  }
  Sleep(300);  // let it paint
  run->drive(run->dialog);
  if (!WaitFor([&] { return !IsWindow(run->dialog); })) {
    // Leave nothing open, so that FilterOption returns and the test goes on.
    Problem(run, "the settings dialog was still open after the driver: the test cancelled it");
    if (HWND picker = FindOwnWindow(kPickerCaption)) PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(run->dialog, WM_COMMAND, IDCANCEL, 0);
  }
  return 0;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = LoadPlugin();
    if (plugin_) filterOption_ = FindFilterEntry<FilterOptionEntry>(plugin_, kFilterOptionOrdinal);
  }

  void SetUp() override {
    ASSERT_NE(plugin_, nullptr) << "WZ_QRL.dll beside the test program did not load";
    ASSERT_NE(filterOption_, nullptr) << "WZ_QRL.dll has no entry at ordinal 3";
    folder_ = MakeTestFolder();
    ASSERT_FALSE(folder_.empty());
    parent_ = CreateWindowExA(0, "STATIC", "options test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    PumpMessages(100);
  }

  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    RemoveTestFolder(folder_);
  }

  std::string SettingsPath() const { return folder_ + "wz_qrl.dat"; }

  void WriteSettings(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteFileBytes(SettingsPath(), bytes)); }

  std::vector<uint8_t> SettingsBytes() const {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(SettingsPath(), &bytes)) bytes.clear();
    return bytes;
  }

  // Runs FilterOption through the DLL while `drive` works the dialog; the
  // driver's problems are reported as failures of the calling test.
  void Run(std::function<void(HWND)> drive, DialogRun* run) {
    run->drive = std::move(drive);
    HANDLE thread = CreateThread(nullptr, 0, DriveDialog, run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    run->result = filterOption_(parent_, folder_.c_str());
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(run->result, 1) << "FilterOption's result";
    EXPECT_TRUE(run->problems.empty()) << Joined(run->problems);
  }

  static HMODULE plugin_;
  static FilterOptionEntry filterOption_;
  std::string folder_;
  HWND parent_ = nullptr;
};

HMODULE OptionsDialogTest::plugin_ = nullptr;
FilterOptionEntry OptionsDialogTest::filterOption_ = nullptr;

// ---------------------------------------------------------------------------
// Opening.

TEST_F(OptionsDialogTest, OpensWithDefaultsCentredAndOwnedByTheHostWindow) {
  Shown shown;
  RECT rect = {};
  HWND owner = nullptr;
  DialogRun run;
  Run(
      [&](HWND dialog) {
        shown = ReadShown(dialog, kBlack);
        GetWindowRect(dialog, &rect);
        owner = GetWindow(dialog, GW_OWNER);
        Problem(&run, SaveWindowPicture(dialog, "settings") ? "" : "the screenshot could not be saved");
        Problem(&run, ClickControl(dialog, IDCANCEL) ? "" : "could not click Cancel");
      },
      &run);
  EXPECT_EQ(shown.width, "16");
  EXPECT_EQ(shown.height, "16");
  EXPECT_EQ(shown.checked, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(shown.swatch, "");
  EXPECT_EQ(owner, parent_);
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  EXPECT_GT(w, 0);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2) << "width " << w;
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2) << "height " << h;
  EXPECT_TRUE(FolderEntries(folder_).empty()) << "Cancel with no settings file left files behind";
}

// What a settings file shows when the dialog opens, and what OK without any
// change writes back: spacings outside 2..256 are clamped as the dialog
// opens while the edits show them as read; colours go through unchanged,
// only their low bytes reaching the swatch.
TEST_F(OptionsDialogTest, ShowsTheFileAndOkWithoutChangeSavesItClamped) {
  struct Case {
    const char* name;
    Fields file;
    const char* widthText;
    const char* heightText;
    UINT checked;
    COLORREF swatch;
    Fields saved;
  };
  const Case cases[] = {
      {"in range", {0x20, 0x80, 0xC0, 10, 20, 1}, "10", "20", BST_CHECKED, RGB(0x20, 0x80, 0xC0),
       {0x20, 0x80, 0xC0, 10, 20, 1}},
      {"width 1, height 300", {255, 255, 255, 1, 300, 0}, "1", "300", BST_UNCHECKED, kWhite,
       {255, 255, 255, 2, 256, 0}},
      {"negative and zero spacings", {0, 0, 0, -7, 0, 0}, "-7", "0", BST_UNCHECKED, kBlack, {0, 0, 0, 2, 2, 0}},
      {"high colour bytes, dotted 7", {0x120, -128, 0x7F0001C0, 2, 256, 7}, "2", "256", BST_CHECKED,
       RGB(0x20, 0x80, 0xC0), {0x120, -128, 0x7F0001C0, 2, 256, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(FileBytes(c.file));
    Shown shown;
    DialogRun run;
    Run(
        [&](HWND dialog) {
          shown = ReadShown(dialog, c.swatch);
          Problem(&run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
        },
        &run);
    EXPECT_EQ(shown.width, c.widthText);
    EXPECT_EQ(shown.height, c.heightText);
    EXPECT_EQ(shown.checked, c.checked);
    EXPECT_EQ(shown.swatch, "");
    EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes(c.saved)));
  }
}

// ---------------------------------------------------------------------------
// The spacing edits.

TEST_F(OptionsDialogTest, TypedSpacingsAreClampedAsTypedAndSavedByOk) {
  struct Case {
    int id;
    const char* typed;
    int32_t field;
  };
  const Case cases[] = {
      {IDC_CELL_WIDTH, "2", 2},      {IDC_CELL_WIDTH, "1", 2},         {IDC_CELL_WIDTH, "999", 256},
      {IDC_CELL_WIDTH, "12abc", 12}, {IDC_CELL_WIDTH, "-5", 2},        {IDC_CELL_WIDTH, "", 2},
      {IDC_CELL_WIDTH, "256", 256},  {IDC_CELL_WIDTH, "  40", 40},     {IDC_CELL_WIDTH, "99999999999", 256},
      {IDC_CELL_HEIGHT, "37", 37},   {IDC_CELL_HEIGHT, "257", 256},    {IDC_CELL_HEIGHT, "x9", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id == IDC_CELL_WIDTH ? "width" : "height") + " typed \"" + c.typed + "\"");
    DeleteFileA(SettingsPath().c_str());
    std::string shown;
    DialogRun run;
    Run(
        [&](HWND dialog) {
          Problem(&run, TypeInto(dialog, c.id, c.typed));
          shown = WindowText(GetDlgItem(dialog, c.id));
          Problem(&run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
        },
        &run);
    EXPECT_EQ(shown, c.typed) << "the edit must keep what was typed";
    Fields saved = {0, 0, 0, 16, 16, 0};
    (c.id == IDC_CELL_WIDTH ? saved.cellWidth : saved.cellHeight) = c.field;
    EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes(saved)));
  }
}

// ---------------------------------------------------------------------------
// The colour buttons and the check box.

TEST_F(OptionsDialogTest, WhiteAndBlackButtonsSetTheLineColour) {
  struct Case {
    const char* name;
    int32_t start;             // all three channels in the file
    std::vector<int> buttons;  // clicked in this order
    int32_t saved;
  };
  const Case cases[] = {
      {"white", 0x40, {IDC_WHITE}, 255},
      {"black", 0xFF, {IDC_BLACK}, 0},
      {"white, then black", 0x40, {IDC_WHITE, IDC_BLACK}, 0},
      {"black, then white", 0x40, {IDC_BLACK, IDC_WHITE}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(FileBytes({c.start, c.start, c.start, 30, 40, 0}));
    std::vector<std::string> swatches;
    DialogRun run;
    Run(
        [&](HWND dialog) {
          for (int id : c.buttons) {
            Problem(&run, ClickControl(dialog, id) ? "" : "could not click " + std::to_string(id));
            swatches.push_back(WaitForSwatch(dialog, id == IDC_WHITE ? kWhite : kBlack));
          }
          Problem(&run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
        },
        &run);
    for (const std::string& s : swatches) EXPECT_EQ(s, "");
    EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes({c.saved, c.saved, c.saved, 30, 40, 0})));
  }
}

TEST_F(OptionsDialogTest, CheckBoxTogglesDotted) {
  struct Case {
    int32_t start;
    int clicks;
    int32_t saved;
  };
  const Case cases[] = {{0, 1, 1}, {0, 2, 0}, {1, 1, 0}, {1, 2, 1}, {7, 1, 0}, {7, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dotted " + std::to_string(c.start) + ", " + std::to_string(c.clicks) + " click(s)");
    WriteSettings(FileBytes({0, 0, 0, 16, 16, c.start}));
    DialogRun run;
    Run(
        [&](HWND dialog) {
          LRESULT state = IsDlgButtonChecked(dialog, IDC_DOTTED);
          for (int i = 0; i < c.clicks; ++i) {
            Problem(&run, ClickControl(dialog, IDC_DOTTED) ? "" : "could not click the check box");
            const LRESULT now = WaitForCheckChange(dialog, state);
            if (now == state) Problem(&run, "click " + std::to_string(i + 1) + " did not change the check box");
            state = now;
            Sleep(600);  // the next click is no double click
          }
          Problem(&run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
        },
        &run);
    EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes({0, 0, 0, 16, 16, c.saved})));
  }
}

// ---------------------------------------------------------------------------
// Ending without saving.

TEST_F(OptionsDialogTest, CancelCloseBoxAndEscapeSaveNothing) {
  enum Ending { kCancelButton, kCloseBox, kEscapeKey };
  const char* const names[] = {"Cancel", "close box", "Escape"};
  // 30 bytes: any save would leave 24.
  std::vector<uint8_t> file = FileBytes({0x20, 0x80, 0xC0, 40, 50, 0});
  file.insert(file.end(), {1, 2, 3, 4, 5, 6});
  for (Ending ending : {kCancelButton, kCloseBox, kEscapeKey}) {
    for (bool hadFile : {true, false}) {
      SCOPED_TRACE(std::string(names[ending]) + (hadFile ? ", with a settings file" : ", with none"));
      DeleteFileA(SettingsPath().c_str());
      if (hadFile) WriteSettings(file);
      DialogRun run;
      Run(
          [&](HWND dialog) {
            Problem(&run, TypeInto(dialog, IDC_CELL_WIDTH, "99"));
            Problem(&run, TypeInto(dialog, IDC_CELL_HEIGHT, "3"));
            Problem(&run, ClickControl(dialog, IDC_WHITE) ? "" : "could not click white");
            Problem(&run, WaitForSwatch(dialog, kWhite));
            const LRESULT before = IsDlgButtonChecked(dialog, IDC_DOTTED);
            Problem(&run, ClickControl(dialog, IDC_DOTTED) ? "" : "could not click the check box");
            if (WaitForCheckChange(dialog, before) == before) Problem(&run, "the check box did not change");
            bool ended = false;
            switch (ending) {
              case kCancelButton:
                ended = ClickControl(dialog, IDCANCEL);
                break;
              case kCloseBox: {
                const POINT box = CloseBoxOf(dialog);
                ended = box.x >= 0 && ClickAt(box);
                break;
              }
              case kEscapeKey:
                ended = XdoToolAndWait("key Escape");
                break;
            }
            Problem(&run, ended ? "" : std::string("could not end the dialog by ") + names[ending]);
          },
          &run);
      if (hadFile) {
        EXPECT_EQ(Hex(SettingsBytes()), Hex(file));
      } else {
        EXPECT_TRUE(FolderEntries(folder_).empty()) << "a file appeared without OK";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The colour picker behind "他の色(&O)...".

// Where a press on the picker's disc lands: at its centre, which picks white
// (hue 180, saturation 0, a value of 0 becoming 255), or on its left edge on
// the centre line, which picks pure red (hue 360, saturation 255) whenever
// the value is 255, as every press on the disc in this program leaves it.
enum class DiscPoint { kCentre, kLeftEdge };

// Presses on the picker's disc and ends the picker with OK or Cancel; the
// settings dialog then ends with OK.
void PickOnDisc(HWND dialog, DiscPoint where, bool pickerOk, DialogRun* run, std::string* swatch, COLORREF expected) {
  // The button opens a nested modal dialog: the click has to be posted.
  PostMessageA(GetDlgItem(dialog, IDC_OTHER_COLOUR), BM_CLICK, 0, 0);
  HWND picker = WaitForWindow(kPickerCaption);
  if (picker == nullptr) {
    Problem(run, "the colour picker did not appear");
    return;
  }
  if (GetWindow(picker, GW_OWNER) != dialog) Problem(run, "the picker is not owned by the settings dialog");
  Sleep(300);
  HWND disc = GetDlgItem(picker, 100);
  RECT rect = {}, client = {};
  if (!disc || !GetWindowRect(disc, &rect) || !GetClientRect(disc, &client)) {
    Problem(run, "the picker has no disc control");
    return;
  }
  const int r = client.bottom / 2;
  const int x = where == DiscPoint::kCentre ? r : 0;
  const std::string at = std::to_string(rect.left + x) + " " + std::to_string(rect.top + r);
  if (!XdoToolAndWait("mousemove " + at + " mousedown 1 sleep 0.3 mouseup 1")) Problem(run, "could not press on the disc");
  Sleep(300);
  if (!ClickControl(picker, pickerOk ? IDOK : IDCANCEL)) Problem(run, "could not end the picker");
  if (!WaitFor([&] { return !IsWindow(picker); })) Problem(run, "the picker did not close");
  *swatch = WaitForSwatch(dialog, expected);
  Problem(run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
}

// OK copies the picked colour into the settings, channel by channel (a red
// stays red, it does not come back as blue); Cancel leaves the line colour.
TEST_F(OptionsDialogTest, PickerOkCopiesThePickedColourAndCancelLeavesIt) {
  const struct {
    const char* what;
    DiscPoint where;
    bool pickerOk;
    COLORREF swatch;
    Fields saved;
  } cases[] = {
      {"OK after a press at the centre: white", DiscPoint::kCentre, true, kWhite, {255, 255, 255, 30, 40, 1}},
      {"OK after a press on the left edge: red", DiscPoint::kLeftEdge, true, RGB(255, 0, 0), {255, 0, 0, 30, 40, 1}},
      {"Cancel", DiscPoint::kCentre, false, RGB(0x20, 0x80, 0xC0), {0x20, 0x80, 0xC0, 30, 40, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(FileBytes({0x20, 0x80, 0xC0, 30, 40, 1}));
    std::string swatch;
    DialogRun run;
    Run([&](HWND dialog) { PickOnDisc(dialog, c.where, c.pickerOk, &run, &swatch, c.swatch); }, &run);
    EXPECT_EQ(swatch, "");
    EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes(c.saved)));
  }
}

// A picker that cannot be made is no OK. The DLL's module entry is handed a
// module without the picker's template while the settings dialog is open, so
// that DialogBoxParamA fails (-1); the line colour stays what it was, and the
// colour the picker holds (black before any pick, else the last one picked;
// never this file's colour) does not take its place.
TEST_F(OptionsDialogTest, APickerThatCannotBeMadeLeavesTheLineColour) {
  typedef BOOL(WINAPI * ModuleEntry)(HINSTANCE, DWORD, LPVOID);
  const ModuleEntry moduleEntry = FindFilterEntry<ModuleEntry>(plugin_, 10);
  ASSERT_NE(moduleEntry, nullptr) << "WZ_QRL.dll has no module entry at ordinal 10";
  const HMODULE withoutTemplate = GetModuleHandleA("kernel32.dll");
  ASSERT_EQ(FindResourceA(withoutTemplate, IDD_PICKER, MAKEINTRESOURCEA(5)), nullptr);
  const COLORREF lineColour = RGB(0x20, 0x80, 0xC0);
  WriteSettings(FileBytes({0x20, 0x80, 0xC0, 30, 40, 1}));
  std::string swatch;
  DialogRun run;
  Run(
      [&](HWND dialog) {
        moduleEntry(withoutTemplate, DLL_PROCESS_ATTACH, nullptr);
        // Sent, not posted: it returns once the dialog has handled the click,
        // picker and all. A picker that did open is cancelled after the wait.
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutA(GetDlgItem(dialog, IDC_OTHER_COLOUR), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored)) {
          Problem(&run, "the click on the picker's button was not handled in 5 s");
        }
        moduleEntry(plugin_, DLL_PROCESS_ATTACH, nullptr);
        if (HWND picker = FindOwnWindow(kPickerCaption)) {
          Problem(&run, "a picker opened without its template");
          PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
        }
        swatch = WaitForSwatch(dialog, lineColour);
        Problem(&run, ClickControl(dialog, IDOK) ? "" : "could not click OK");
      },
      &run);
  EXPECT_EQ(swatch, "");
  EXPECT_EQ(Hex(SettingsBytes()), Hex(FileBytes({0x20, 0x80, 0xC0, 30, 40, 1})));
}

// ---------------------------------------------------------------------------
// The template in the DLL's resources.

struct TemplateItem {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::string className;  // lower case; the predefined atoms as their names
  std::wstring text;
};

struct DialogTemplate {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::wstring caption;
  uint16_t pointSize = 0;
  std::wstring face;
  std::vector<TemplateItem> items;
};

// Reads a DIALOG (not DIALOGEX) template; returns false when it is not one.
bool ParseTemplate(const uint8_t* data, size_t size, DialogTemplate* out) {
  size_t at = 0;
  bool ok = true;
  auto word = [&]() -> uint16_t {
    if (at + 2 > size) {
      ok = false;
      return 0;
    }
    uint16_t w;
    memcpy(&w, data + at, 2);
    at += 2;
    return w;
  };
  auto dword = [&]() -> uint32_t {
    const uint32_t low = word();
    return low | static_cast<uint32_t>(word()) << 16;
  };
  auto text = [&]() {
    std::wstring s;
    for (uint16_t c = word(); ok && c != 0; c = word()) s += static_cast<wchar_t>(c);
    return s;
  };
  // A string, or 0xFFFF and an ordinal (returned in `ordinal`).
  auto nameOrOrdinal = [&](uint16_t* ordinal) {
    *ordinal = 0;
    if (at + 2 <= size && data[at] == 0xFF && data[at + 1] == 0xFF) {
      word();
      *ordinal = word();
      return std::wstring();
    }
    return text();
  };
  out->style = dword();
  dword();  // extended style
  const uint16_t count = word();
  out->x = static_cast<int16_t>(word());
  out->y = static_cast<int16_t>(word());
  out->cx = static_cast<int16_t>(word());
  out->cy = static_cast<int16_t>(word());
  uint16_t ordinal = 0;
  nameOrOrdinal(&ordinal);  // menu
  nameOrOrdinal(&ordinal);  // class
  out->caption = text();
  if (out->style & DS_SETFONT) {
    out->pointSize = word();
    out->face = text();
  }
  for (uint16_t i = 0; ok && i < count; ++i) {
    at = (at + 3) & ~static_cast<size_t>(3);
    TemplateItem item;
    item.style = dword();
    dword();  // extended style
    item.x = static_cast<int16_t>(word());
    item.y = static_cast<int16_t>(word());
    item.cx = static_cast<int16_t>(word());
    item.cy = static_cast<int16_t>(word());
    item.id = word();
    // A predefined class is stored as an atom or by its name.
    uint16_t atom = 0;
    const std::wstring className = nameOrOrdinal(&atom);
    if (atom == 0x80) item.className = "button";
    if (atom == 0x81) item.className = "edit";
    if (atom == 0x82) item.className = "static";
    for (wchar_t c : className) item.className += static_cast<char>(c < 0x80 ? towlower(c) : '?');
    item.text = nameOrOrdinal(&ordinal);
    at += word();  // creation data
    out->items.push_back(item);
  }
  return ok && out->style != 0xFFFF0001u;
}

std::string Utf8(const std::wstring& text) {
  char out[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// The controls a dialog's code reaches, by id: the kind of control and its
// text as the user sees it. Positions and styles are the .rc file's business;
// what must survive the resource compiler is that the code finds every
// control it drives and that the Japanese texts arrive as Japanese.
struct ExpectedControl {
  uint16_t id;
  const char* className;
  const wchar_t* text;
};

struct ExpectedTemplate {
  const char* name;
  const wchar_t* caption;
  std::vector<ExpectedControl> controls;
};

const ExpectedTemplate kTemplates[] = {
    {"qrldlg",
     L"ルメカ",
     {{IDC_CELL_WIDTH, "edit", L""},
      {IDC_CELL_HEIGHT, "edit", L""},
      {IDC_WHITE, "button", L"白(&I)"},
      {IDC_BLACK, "button", L"黒(&B)"},
      {IDC_OTHER_COLOUR, "button", L"他の色(&O)..."},
      {IDC_DOTTED, "button", L"点線(&D)"},
      {IDC_LINE_SWATCH, "static", L""},
      {IDOK, "button", L"OK"},
      {IDCANCEL, "button", L"キャンセル"}}},
    {"colorseldlg",
     L"色選択",
     {{IDC_PICKER_DISC, "static", L""},
      {IDC_PICKER_VALUE_BAR, "static", L""},
      {IDC_PICKER_RED_BAR, "static", L""},
      {IDC_PICKER_GREEN_BAR, "static", L""},
      {IDC_PICKER_BLUE_BAR, "static", L""},
      {IDC_PICKER_HUE_LABEL, "static", L"H:0"},
      {IDC_PICKER_SATURATION_LABEL, "static", L"S:0"},
      {IDC_PICKER_VALUE_LABEL, "static", L"V:0"},
      {IDC_PICKER_RED_LABEL, "static", L"R:0"},
      {IDC_PICKER_GREEN_LABEL, "static", L"G:0"},
      {IDC_PICKER_BLUE_LABEL, "static", L"B:0"},
      {IDC_PICKER_SWATCH, "static", L""},
      {IDOK, "button", L"OK"},
      {IDCANCEL, "button", L"キャンセル"}}},
};

TEST(DialogTemplates, HoldTheControlsTheCodeDrivesAndTheirJapaneseTexts) {
  HMODULE plugin = LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  for (const ExpectedTemplate& want : kTemplates) {
    SCOPED_TRACE(want.name);
    HRSRC found = FindResourceA(plugin, want.name, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_NE(found, nullptr) << "no dialog template in WZ_QRL.dll";
    HGLOBAL loaded = LoadResource(plugin, found);
    ASSERT_NE(loaded, nullptr);
    DialogTemplate dialog;
    ASSERT_TRUE(
        ParseTemplate(static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(plugin, found), &dialog));
    EXPECT_EQ(Utf8(dialog.caption), Utf8(want.caption));
    EXPECT_EQ(dialog.pointSize, 10);
    EXPECT_EQ(Utf8(dialog.face), "ＭＳ ゴシック");
    for (const ExpectedControl& control : want.controls) {
      SCOPED_TRACE("control " + std::to_string(control.id));
      const auto item = std::find_if(dialog.items.begin(), dialog.items.end(),
                                     [&](const TemplateItem& i) { return i.id == control.id; });
      ASSERT_NE(item, dialog.items.end()) << "missing";
      EXPECT_EQ(std::count_if(dialog.items.begin(), dialog.items.end(),
                              [&](const TemplateItem& i) { return i.id == control.id; }),
                1)
          << "id used twice";
      EXPECT_EQ(item->className, control.className);
      EXPECT_EQ(Utf8(item->text), Utf8(control.text));
      EXPECT_NE(item->style & WS_VISIBLE, 0u);
    }
    // The settings dialog's other texts are its labels; none may be lost.
    std::vector<std::string> labels;
    for (const TemplateItem& i : dialog.items) {
      if (i.id == 0xFFFF) labels.push_back(Utf8(i.text));
    }
    if (std::string(want.name) == "qrldlg") {
      EXPECT_EQ(labels, (std::vector<std::string>{"横(&W)", "ピクセル", "縦(&H)", "ピクセル", "線色"}));
    } else {
      EXPECT_TRUE(labels.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// A template that cannot be shown. This program links the Windows layer
// itself; handing that copy's module entry a module without "qrldlg" makes
// DialogBoxParamA give -1, which counts as nonzero: the settings as loaded
// are saved back.

TEST(FilterOptionWithoutTemplate, SavesTheSettingsAsLoaded) {
  const std::string folder = MakeTestFolder();
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "wz_qrl.dat";
  HMODULE withoutTemplate = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(withoutTemplate, nullptr);
  ASSERT_EQ(FindResourceA(withoutTemplate, "qrldlg", MAKEINTRESOURCEA(5)), nullptr);
  const HINSTANCE saved = PluginModule();
  DllMain(withoutTemplate, DLL_PROCESS_ATTACH, nullptr);

  // No file: the defaults are written.
  EXPECT_EQ(FilterOption(nullptr, folder.c_str()), 1);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileBytes(path, &bytes));
  EXPECT_EQ(Hex(bytes), Hex(FileBytes({0, 0, 0, 16, 16, 0})));

  // Values outside the dialog's ranges go back as read: nothing clamped them.
  const std::vector<uint8_t> odd = FileBytes({0x1234, -1, 7, 1, 999, 5});
  ASSERT_TRUE(WriteFileBytes(path, odd));
  EXPECT_EQ(FilterOption(nullptr, folder.c_str()), 1);
  EXPECT_TRUE(ReadFileBytes(path, &bytes));
  EXPECT_EQ(Hex(bytes), Hex(odd));

  // A short file: its bytes over what the record held, the whole record saved.
  ASSERT_TRUE(WriteFileBytes(path, {9, 0, 0, 0}));
  EXPECT_EQ(FilterOption(nullptr, folder.c_str()), 1);
  EXPECT_TRUE(ReadFileBytes(path, &bytes));
  EXPECT_EQ(Hex(bytes), Hex(FileBytes({9, -1, 7, 1, 999, 5})));

  DllMain(saved, DLL_PROCESS_ATTACH, nullptr);
  RemoveTestFolder(folder);
}

}  // namespace
