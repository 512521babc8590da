// The picker's row surface on a real display: the probed mode and channel
// order, rows written through the surface read back from the window, the 640
// pixel limit, the inverting marker line, the "ERROR1" path and the release of
// every object. Runs on the 24-bit and on the 16-bit X screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi_headroom.h"
#include "picker/pixel_pack.h"
#include "picker/row_surface_win32.h"
#include "wine_support.h"

namespace {

constexpr int kWindowX = 30;
constexpr int kWindowY = 40;
constexpr int kWindowWidth = 720;  // wider than the surface line
constexpr int kWindowHeight = 24;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;  // keep whatever the test drew
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateTestWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "RowSurfaceTestWindow";
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "RowSurfaceTestWindow", "row surface",
                                WS_POPUP | WS_VISIBLE, kWindowX, kWindowY, kWindowWidth,
                                kWindowHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window != nullptr) {
    UpdateWindow(window);
    PumpMessages(200);
  }
  return window;
}

// The window's pixels as the screen holds them: 0x00RRGGBB on the 24-bit
// screen (read into a 32-bit section), the 5-6-5 word on the 16-bit one (read
// into a 5-6-5 bit-field section, which is exact).
std::vector<uint32_t> Snapshot(HDC dc, int x, int y, int width, int height) {
  std::vector<uint32_t> values;
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } description = {};
  const bool sixteen = ScreenDepth() == 16;
  description.header.biSize = sizeof description.header;
  description.header.biWidth = width;
  description.header.biHeight = -height;
  description.header.biPlanes = 1;
  description.header.biBitCount = sixteen ? 16 : 32;
  description.header.biCompression = sixteen ? BI_BITFIELDS : BI_RGB;
  description.masks[0] = 0xF800;
  description.masks[1] = 0x07E0;
  description.masks[2] = 0x001F;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&description),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(dc);
  if (section != nullptr && memory != nullptr) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
    GdiFlush();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
      values.push_back(sixteen ? static_cast<const uint16_t*>(bits)[i]
                               : static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF);
    }
    SelectObject(memory, previous);
  }
  if (memory != nullptr) DeleteDC(memory);
  if (section != nullptr) DeleteObject(section);
  return values;
}

std::vector<uint32_t> SnapshotWindow(HDC dc) {
  return Snapshot(dc, 0, 0, kWindowWidth, kWindowHeight);
}

// Fills the window with a pattern that differs from pixel to pixel, so that a
// pixel written by mistake shows.
void FillWindowPattern(HDC dc, uint32_t seed) {
  const BITMAPINFO description = Bgrx32BitmapInfo(kWindowWidth, kWindowHeight);
  std::vector<uint32_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight);
  uint32_t state = seed;
  for (uint32_t& pixel : pixels) {
    state = state * 1103515245u + 12345u;
    pixel = (state >> 8) & 0xFFFFFF;
  }
  SetDIBitsToDevice(dc, 0, 0, kWindowWidth, kWindowHeight, 0, 0, 0, kWindowHeight, pixels.data(),
                    &description, DIB_RGB_COLORS);
  GdiFlush();
}

// A BgrRow of `count` pixels: the corner values first, then pseudo-random ones.
std::vector<uint8_t> MakeRow(int count, uint32_t seed) {
  static const uint8_t kCorners[][3] = {
      {255, 255, 255}, {0, 0, 0},     {0, 2, 4},     {7, 7, 7},   {246, 250, 246},
      {247, 251, 247}, {0, 0, 255},   {0, 255, 0},   {255, 0, 0}, {8, 4, 8},
      {3, 1, 5},       {128, 64, 32}, {249, 253, 6},
  };
  std::vector<uint8_t> row(3 * static_cast<size_t>(count));
  uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      state = state * 1664525u + 1013904223u;
      const size_t corners = sizeof kCorners / sizeof kCorners[0];
      row[3 * i + c] = static_cast<size_t>(i) < corners ? kCorners[i][c] : static_cast<uint8_t>(state >> 24);
    }
  }
  return row;
}

// 5-5-5 expanded to the screen's 5-6-5 the way Wine's blit converts it: the
// top bit of green repeated into the new low bit.
uint32_t Expand555To565(uint16_t word) {
  const uint32_t r = word >> 10 & 0x1F;
  const uint32_t g = word >> 5 & 0x1F;
  const uint32_t b = word & 0x1F;
  return r << 11 | (g << 1 | g >> 4) << 5 | b;
}

// What the screen holds after row pixel (b, g, r) was written at (x, y) in
// the surface's probed mode.
uint32_t ExpectedScreenValue(const uint8_t* bgr, int32_t x, int32_t y) {
  const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
  switch (CurrentRowSurface().displayMode) {
    case 15: return Expand555To565(PackPixel555(r, g, b, x, y));
    case 16: return PackPixel565(r, g, b, x, y);
    default: return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  }
}

uint32_t Inverted(uint32_t value) {
  return ~value & (ScreenDepth() == 16 ? 0xFFFFu : 0xFFFFFFu);
}

// The layout of the section's 16-bit pixels: 16 for 5-6-5, 15 for 5-5-5.
int32_t SectionDepth16(HBITMAP section) {
  DIBSECTION info = {};
  if (GetObjectA(section, sizeof info, &info) != sizeof info) return 0;
  if (info.dsBmih.biCompression != BI_BITFIELDS) return 15;  // BI_RGB is 5-5-5
  return info.dsBitfields[1] == 0x07E0 ? 16 : 15;
}

class RowSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ScreenDepth() == 24 || ScreenDepth() == 16) << "WZ_SCREEN_DEPTH " << ScreenDepth();
    window_ = CreateTestWindow();
    ASSERT_NE(window_, nullptr);
    dc_ = GetDC(window_);
    ASSERT_NE(dc_, nullptr);
  }

  void TearDown() override {
    ReleaseRowSurface();
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
    if (window_ != nullptr) DestroyWindow(window_);
    PumpMessages(50);
  }

  // Fills the window, writes `row` with WriteRow and checks that exactly
  // columns xFirst..xFirst + written − 1 of line y changed, to the packed row.
  void ExpectRowOnScreen(int32_t y, int32_t xFirst, int32_t xLast, const std::vector<uint8_t>& row,
                         int32_t written) {
    FillWindowPattern(dc_, 77 + y);
    std::vector<uint32_t> expected = SnapshotWindow(dc_);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    for (int32_t i = 0; i < written; ++i) {
      expected[static_cast<size_t>(y) * kWindowWidth + xFirst + i] =
          ExpectedScreenValue(&row[3 * i], xFirst + i, y);
    }
    WriteRow(dc_, y, xFirst, xLast, row.data());
    const std::vector<uint32_t> actual = SnapshotWindow(dc_);
    ASSERT_EQ(actual.size(), expected.size());
    int mismatches = 0;
    for (size_t p = 0; p < actual.size() && mismatches < 8; ++p) {
      if (actual[p] != expected[p]) {
        ++mismatches;
        ADD_FAILURE() << "WriteRow(y " << y << ", " << xFirst << ".." << xLast << "): pixel ("
                      << p % kWindowWidth << ", " << p / kWindowWidth << ") expected 0x" << std::hex
                      << expected[p] << ", got 0x" << actual[p] << " (mode " << std::dec
                      << CurrentRowSurface().displayMode << ")";
      }
    }
  }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(RowSurfaceTest, PrepareProbesTheDisplaysModeAndChannelOrder) {
  // Offsets that the probe must replace, not keep.
  RowSurfaceForTest()->redOffset = 0;
  RowSurfaceForTest()->greenOffset = 2;
  RowSurfaceForTest()->blueOffset = 1;
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  ASSERT_NE(CurrentRowSurface().pixels, nullptr);
  ASSERT_NE(CurrentRowSurface().section, nullptr);
  ASSERT_NE(CurrentRowSurface().memory, nullptr);
  ASSERT_NE(CurrentRowSurface().previous, nullptr);
  EXPECT_EQ(GetCurrentObject(CurrentRowSurface().memory, OBJ_BITMAP), CurrentRowSurface().section);

  DIBSECTION info = {};
  ASSERT_EQ(GetObjectA(CurrentRowSurface().section, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.dsBm.bmWidth, 640);
  EXPECT_EQ(info.dsBm.bmHeight, 5);
  EXPECT_EQ(info.dsBm.bmBits, CurrentRowSurface().pixels);
  EXPECT_EQ(info.dsBmih.biBitCount, GetDeviceCaps(dc_, BITSPIXEL));
  EXPECT_EQ(info.dsBmih.biPlanes, GetDeviceCaps(dc_, PLANES));

  if (ScreenDepth() == 24) {
    EXPECT_EQ(CurrentRowSurface().displayMode, 32);
    EXPECT_EQ(CurrentRowSurface().redOffset, 2);
    EXPECT_EQ(CurrentRowSurface().greenOffset, 1);
    EXPECT_EQ(CurrentRowSurface().blueOffset, 0);
    // The probe's pixels are in the section where it drew them.
    const uint8_t* p = CurrentRowSurface().pixels;
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[4 + 1], 0xFF);
    EXPECT_EQ(p[8 + 0], 0xFF);
  } else {
    // A 16-bit section described with BI_RGB is 5-5-5 whatever the screen
    // uses, so the probe's answer must be the section's own layout.
    EXPECT_EQ(GetDeviceCaps(dc_, BITSPIXEL), 16);
    EXPECT_EQ(CurrentRowSurface().displayMode, SectionDepth16(CurrentRowSurface().section));
    EXPECT_TRUE(CurrentRowSurface().displayMode == 15 || CurrentRowSurface().displayMode == 16) << CurrentRowSurface().displayMode;
    // Offsets are a 24/32-bit matter: left alone.
    EXPECT_EQ(CurrentRowSurface().redOffset, 0);
    EXPECT_EQ(CurrentRowSurface().greenOffset, 2);
    EXPECT_EQ(CurrentRowSurface().blueOffset, 1);
  }
}

TEST_F(RowSurfaceTest, WrittenRowsReadBackAsTheirPacking) {
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  ASSERT_NE(CurrentRowSurface().pixels, nullptr);
  struct Case {
    int32_t y, xFirst, count;
  };
  // Several dither lines (y mod 8), one row starting away from column 0 (the
  // dither follows the screen column), single pixels and a full line.
  const Case cases[] = {{0, 0, 96}, {1, 0, 1}, {3, 0, 200}, {7, 13, 75},
                        {9, 0, 640}, {12, 0, 8}, {20, 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("y " + std::to_string(c.y) + " xFirst " + std::to_string(c.xFirst) + " count " +
                 std::to_string(c.count));
    const std::vector<uint8_t> row = MakeRow(c.count, 1000 + c.y);
    ExpectRowOnScreen(c.y, c.xFirst, c.xFirst + c.count - 1, row, c.count);
  }
}

TEST_F(RowSurfaceTest, RowsWiderThanTheSurfaceAreCut) {
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  ASSERT_NE(CurrentRowSurface().pixels, nullptr);
  // The section's lines after the first are never written.
  DIBSECTION info = {};
  ASSERT_EQ(GetObjectA(CurrentRowSurface().section, sizeof info, &info), static_cast<int>(sizeof info));
  const size_t stride = static_cast<size_t>(info.dsBm.bmWidthBytes);
  uint8_t* rest = CurrentRowSurface().pixels + stride;
  const size_t restBytes = stride * 4;
  for (size_t i = 0; i < restBytes; ++i) rest[i] = static_cast<uint8_t>(0xA5 ^ i);

  const std::vector<uint8_t> row = MakeRow(kWindowWidth, 4242);
  ExpectRowOnScreen(6, 0, kWindowWidth - 1, row, 640);
  for (size_t i = 0; i < restBytes; ++i) {
    ASSERT_EQ(rest[i], static_cast<uint8_t>(0xA5 ^ i)) << "section byte " << stride + i;
  }
}

TEST_F(RowSurfaceTest, EmptyRowsPackNothing) {
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  ASSERT_NE(CurrentRowSurface().pixels, nullptr);
  const std::vector<uint8_t> row = MakeRow(16, 9);
  // xLast = xFirst − 1: the transfer has width 0 and nothing reaches the window.
  for (const int32_t xFirst : {0, 5, 300}) {
    SCOPED_TRACE("xFirst " + std::to_string(xFirst));
    ExpectRowOnScreen(4, xFirst, xFirst - 1, row, 0);
  }
  // Any n <= 0 leaves the surface line as it was.
  uint8_t* line = CurrentRowSurface().pixels;
  for (size_t i = 0; i < 64; ++i) line[i] = static_cast<uint8_t>(0x3C + i);
  struct Case {
    int32_t xFirst, xLast;
  };
  const Case cases[] = {{5, 4}, {0, -1}, {10, 0}, {300, 20}};
  for (const Case& c : cases) {
    WriteRow(dc_, 4, c.xFirst, c.xLast, row.data());
    GdiFlush();
    for (size_t i = 0; i < 64; ++i) {
      ASSERT_EQ(line[i], static_cast<uint8_t>(0x3C + i))
          << "surface byte " << i << " after WriteRow(" << c.xFirst << ".." << c.xLast << ")";
    }
  }
}

TEST_F(RowSurfaceTest, ModesWithoutAWriterDrawNothing) {
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  const int32_t probed = CurrentRowSurface().displayMode;
  const std::vector<uint8_t> row = MakeRow(64, 5);
  for (const int32_t mode : {0, 1, 4, 8, 17, 31}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    RowSurfaceForTest()->displayMode = mode;
    ExpectRowOnScreen(2, 0, 63, row, 0);
  }
  RowSurfaceForTest()->displayMode = probed;
}

TEST_F(RowSurfaceTest, MarkerLineInvertsAndASecondOneRestores) {
  FillWindowPattern(dc_, 31337);
  const std::vector<uint32_t> before = SnapshotWindow(dc_);
  ASSERT_FALSE(before.empty());
  const HGDIOBJ pen = GetCurrentObject(dc_, OBJ_PEN);

  struct Case {
    int32_t x1, y1, x2, y2;
    int backgroundMode;
  };
  // Horizontal and vertical, as the picker's markers are. With the default
  // opaque background the gaps of the dotted pen are drawn as well, and under
  // R2_NOT they invert too; a transparent background shows the dots.
  const Case cases[] = {{10, 12, 300, 12, OPAQUE},
                        {50, 0, 50, kWindowHeight, OPAQUE},
                        {10, 12, 300, 12, TRANSPARENT},
                        {50, 0, 50, kWindowHeight, TRANSPARENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE("line (" + std::to_string(c.x1) + ", " + std::to_string(c.y1) + ") to (" +
                 std::to_string(c.x2) + ", " + std::to_string(c.y2) + "), " +
                 (c.backgroundMode == OPAQUE ? "opaque" : "transparent"));
    const int oldMode = SetBkMode(dc_, c.backgroundMode);
    DrawMarkerLine(dc_, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), pen);
    const std::vector<uint32_t> once = SnapshotWindow(dc_);
    ASSERT_EQ(once.size(), before.size());
    int inverted = 0, kept = 0, wrong = 0;
    for (size_t p = 0; p < once.size(); ++p) {
      const int32_t x = static_cast<int32_t>(p % kWindowWidth);
      const int32_t y = static_cast<int32_t>(p / kWindowWidth);
      // LineTo leaves out the end point.
      const bool onLine = c.y1 == c.y2 ? (y == c.y1 && x >= c.x1 && x < c.x2)
                                       : (x == c.x1 && y >= c.y1 && y < c.y2);
      if (once[p] == before[p]) {
        if (onLine) ++kept;
      } else if (onLine && once[p] == Inverted(before[p])) {
        ++inverted;
      } else if (wrong++ < 8) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") 0x" << std::hex << before[p]
                      << " became 0x" << once[p];
      }
    }
    EXPECT_GT(inverted, 0);
    if (c.backgroundMode == OPAQUE) {
      EXPECT_EQ(kept, 0);
    } else {
      EXPECT_GT(kept, 0) << "the pen is not dotted";
    }

    DrawMarkerLine(dc_, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(SnapshotWindow(dc_), before);
    SetBkMode(dc_, oldMode);
  }
}

// Answers the "ERROR1" message box from inside its modal loop.
MessageBoxSeen g_messageBox;
HHOOK g_hook = nullptr;

LRESULT CALLBACK AnswerMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (HWND box = ActivatedDialog(code, wParam)) AnswerMessageBox(box, &g_messageBox);
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(RowSurfaceTest, SectionFailureShowsError1AndDrawsNothing) {
  g_messageBox = MessageBoxSeen();
  g_hook = SetWindowsHookExA(WH_CBT, AnswerMessageBoxes, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  g_failNextSectionForTest = 1;
  const int32_t result = PrepareRowSurface(window_);
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;

  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_failNextSectionForTest, 0);
  EXPECT_EQ(g_messageBox.count, 1);
  EXPECT_EQ(g_messageBox.text, "ERROR1");
  EXPECT_EQ(g_messageBox.caption, "error");
  EXPECT_EQ(g_messageBox.owner, window_);
  EXPECT_FALSE(g_messageBox.hasCancel);
  EXPECT_EQ(CurrentRowSurface().pixels, nullptr);
  EXPECT_EQ(CurrentRowSurface().section, nullptr);
  // Unprobed: planes × bits of the display.
  EXPECT_EQ(CurrentRowSurface().displayMode, GetDeviceCaps(dc_, PLANES) * GetDeviceCaps(dc_, BITSPIXEL));
  PumpMessages(100);

  const std::vector<uint8_t> row = MakeRow(100, 3);
  ExpectRowOnScreen(5, 0, 99, row, 0);
  // None of the writers draws, whatever the mode.
  FillWindowPattern(dc_, 11);
  const std::vector<uint32_t> before = SnapshotWindow(dc_);
  WriteRow555(dc_, 1, 0, 99, row.data());
  WriteRow565(dc_, 2, 0, 99, row.data());
  WriteRow24(dc_, 3, 0, 99, row.data());
  WriteRow32(dc_, 4, 0, 99, row.data());
  EXPECT_EQ(SnapshotWindow(dc_), before);

  // Markers do not need the surface.
  DrawMarkerLine(dc_, 0, 8, 200, 8);
  EXPECT_NE(SnapshotWindow(dc_), before);
  DrawMarkerLine(dc_, 0, 8, 200, 8);
  EXPECT_EQ(SnapshotWindow(dc_), before);

  const HDC memory = CurrentRowSurface().memory;
  ReleaseRowSurface();
  EXPECT_EQ(CurrentRowSurface().memory, nullptr);
  if (memory != nullptr) {
    EXPECT_EQ(GetObjectType(memory), 0u) << "memory context not deleted";
  }
  ReleaseRowSurface();

  // The next opening has its surface again.
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  EXPECT_NE(CurrentRowSurface().pixels, nullptr);
  EXPECT_EQ(g_messageBox.count, 1);
}

TEST_F(RowSurfaceTest, ReleaseDeletesEverythingItMade) {
  ASSERT_EQ(PrepareRowSurface(window_), 1);
  const RowSurface made = CurrentRowSurface();
  ASSERT_NE(made.section, nullptr);
  ASSERT_NE(made.memory, nullptr);
  const int32_t mode = CurrentRowSurface().displayMode;
  const int32_t offsets[3] = {CurrentRowSurface().redOffset, CurrentRowSurface().greenOffset, CurrentRowSurface().blueOffset};
  ReleaseRowSurface();
  EXPECT_EQ(CurrentRowSurface().pixels, nullptr);
  EXPECT_EQ(CurrentRowSurface().section, nullptr);
  EXPECT_EQ(CurrentRowSurface().memory, nullptr);
  EXPECT_EQ(CurrentRowSurface().previous, nullptr);
  EXPECT_EQ(GetObjectType(made.section), 0u) << "section not deleted";
  EXPECT_EQ(GetObjectType(made.memory), 0u) << "memory context not deleted";
  // The kept bitmap is the context's default one: it must live on.
  EXPECT_EQ(GetObjectType(made.previous), static_cast<DWORD>(OBJ_BITMAP));
  // Mode and offsets outlive the surface.
  EXPECT_EQ(CurrentRowSurface().displayMode, mode);
  EXPECT_EQ(CurrentRowSurface().redOffset, offsets[0]);
  EXPECT_EQ(CurrentRowSurface().greenOffset, offsets[1]);
  EXPECT_EQ(CurrentRowSurface().blueOffset, offsets[2]);
  ReleaseRowSurface();  // nothing left to release
  EXPECT_EQ(CurrentRowSurface().memory, nullptr);
}

// One opening of the picker as the painting uses the surface.
void OpenWriteMarkRelease(HWND window, HDC dc, int32_t k) {
  const std::vector<uint8_t> row = MakeRow(120, 8 + k);
  PrepareRowSurface(window);
  for (int32_t y = 0; y < 5; ++y) WriteRow(dc, y, 0, 119, row.data());
  DrawMarkerLine(dc, 0, k % kWindowHeight, 100, k % kWindowHeight);
  ReleaseRowSurface();
}

TEST_F(RowSurfaceTest, EveryOpeningDeletesItsSectionAndContext) {
  for (int32_t k = 0; k < 300; ++k) {
    PrepareRowSurface(window_);
    const RowSurface made = CurrentRowSurface();
    ASSERT_NE(made.section, nullptr) << "opening " << k;
    ASSERT_NE(made.memory, nullptr) << "opening " << k;
    const std::vector<uint8_t> row = MakeRow(50, k);
    WriteRow(dc_, k % kWindowHeight, 0, 49, row.data());
    ReleaseRowSurface();
    ASSERT_EQ(GetObjectType(made.section), 0u) << "opening " << k;
    ASSERT_EQ(GetObjectType(made.memory), 0u) << "opening " << k;
  }
}

// The openings run with only a few GDI handles to spare (GetGuiResources
// counts nothing under Wine; see gdi_headroom.h): a context, section or pen
// that any of them leaves behind uses one up at once. The spares are counted
// after every opening, before the next one could find none left for its
// section and stop at the "ERROR1" box.
TEST_F(RowSurfaceTest, ManyOpeningsLeaveTheGdiObjectCountAsItWas) {
  constexpr int kSpare = 64;
  OpenWriteMarkRelease(window_, dc_, 0);  // anything made once per process is made now
  const GdiHeadroom headroom(kSpare);
  ASSERT_TRUE(headroom.Filled()) << "no ceiling on GDI handles found";
  for (int32_t k = 1; k <= 300; ++k) {
    OpenWriteMarkRelease(window_, dc_, k);
    ASSERT_EQ(headroom.Spare(), kSpare) << "after opening " << k;
  }
}

}  // namespace
