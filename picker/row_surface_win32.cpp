// The picker's off-screen row surface: a 640 × 5 section in the display's own
// format, the writers that pack one BgrRow into its first line and copy it out,
// and the inverting marker line.
#include "picker/row_surface_win32.h"

#include <climits>

#include "picker/pixel_pack.h"

#ifdef WZ_TEST_HOOKS
int32_t g_failNextSectionForTest = 0;
#endif

namespace {

constexpr LONG kSurfaceHeight = 5;

RowSurface g_rowSurface = {};

// How many openings of the picker share the surface: a picker can open while
// another is open (a host calls FilterOption again without an owner, or a
// command reaches a settings dialog whose picker is up), and the inner one
// uses the surface the outer one prepared.
int32_t g_rowSurfaceUsers = 0;

// The section's description: the header and room for 256 colour entries.
// Zero-filled, so a display of 8 bits or fewer gets an all-black table;
// nothing is drawn in those modes anyway.
struct SectionDescription {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};


int32_t DeviceMode(HDC dc) {
  return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
}

// The section for `dc`'s display, or null after the "ERROR1" message.
HBITMAP CreateRowSection(HWND window, HDC dc, void** pixels) {
  SectionDescription description = {};
  description.header.biSize = 40;
  description.header.biWidth = kSurfaceWidth;
  description.header.biHeight = -kSurfaceHeight;
  description.header.biPlanes = static_cast<WORD>(GetDeviceCaps(dc, PLANES));
  description.header.biBitCount = static_cast<WORD>(GetDeviceCaps(dc, BITSPIXEL));
  description.header.biCompression = BI_RGB;
  HBITMAP section = nullptr;
  *pixels = nullptr;
#ifdef WZ_TEST_HOOKS
  const bool fail = g_failNextSectionForTest != 0;
  g_failNextSectionForTest = 0;
#else
  const bool fail = false;
#endif
  if (!fail) {
    section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&description), DIB_RGB_COLORS,
                               pixels, nullptr, 0);
  }
  if (section == nullptr || *pixels == nullptr) {
    if (section != nullptr) DeleteObject(section);
    *pixels = nullptr;
    MessageBoxA(window, "ERROR1", "error", MB_OK);
    return nullptr;
  }
  return section;
}

size_t SectionBytes(HBITMAP section) {
  DIBSECTION info = {};
  if (GetObjectA(section, sizeof info, &info) != sizeof info) return 0;
  return static_cast<size_t>(info.dsBm.bmWidthBytes) * static_cast<size_t>(info.dsBm.bmHeight);
}

// Draws pure red, green and blue at pixels 0, 1, 2 (or pure green at pixel 0
// for 16 bits) and reads the layout back from the section's bytes.
void ProbeRowSurface(RowSurface* surface) {
  HDC memory = surface->memory;
  const uint8_t* pixels = surface->pixels;
  switch (surface->displayMode) {
    case 16:
      SetPixel(memory, 0, 0, 0x00FF00);
      GdiFlush();
      surface->displayMode = ProbeDepth16(pixels);
      break;
    case 24:
    case 32:
      SetPixel(memory, 0, 0, 0x0000FF);
      SetPixel(memory, 1, 0, 0x00FF00);
      SetPixel(memory, 2, 0, 0xFF0000);
      GdiFlush();
      ProbeChannelOffsets(pixels, surface->displayMode / 8, &surface->redOffset, &surface->greenOffset,
                          &surface->blueOffset);
      break;
    default:
      break;
  }
}

// The width of the block transfer: n = xLast − xFirst + 1 as asked, but never
// more than the surface line holds.
int32_t TransferWidth(int32_t xFirst, int32_t xLast) {
  const int64_t n = static_cast<int64_t>(xLast) - xFirst + 1;
  if (n > 0) return PackedPixelCount(xFirst, xLast);
  return n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

// How many of `count` pixels of `bytesPerPixel` fit the pixel memory.
int32_t FittingPixels(int32_t count, int32_t bytesPerPixel) {
  const size_t room = g_rowSurface.bytes / static_cast<size_t>(bytesPerPixel);
  return static_cast<size_t>(count) > room ? static_cast<int32_t>(room) : count;
}

// Packs the row in `mode`'s layout and copies the surface line to `dc`.
// Without pixel memory, or in a mode without a layout, nothing is packed and
// nothing is copied.
void WriteRowAs(int32_t mode, HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  const RowSurface& surface = g_rowSurface;
  const int32_t bytesPerPixel = PackedPixelBytes(mode);
  if (surface.pixels == nullptr || surface.memory == nullptr || bytesPerPixel == 0) return;
  const int32_t width = TransferWidth(xFirst, xLast);
  if (width > 0) {
    // A transfer still pending from the last row must not see this row's bytes.
    GdiFlush();
    PackRow(mode, surface.pixels, y, xFirst, row, FittingPixels(width, bytesPerPixel), surface.redOffset,
            surface.greenOffset, surface.blueOffset);
  }
  BitBlt(dc, xFirst, y, width, 1, surface.memory, 0, 0, SRCCOPY);
}


// Forgets the surface's objects; the display layout stays as last probed.
void ForgetSurfaceObjects(RowSurface* surface) {
  surface->pixels = nullptr;
  surface->bytes = 0;
  surface->section = nullptr;
  surface->memory = nullptr;
  surface->previous = nullptr;
}

}  // namespace

int PrepareRowSurface(HWND window) {
  // A nested opening makes no surface of its own: the surface is one line of
  // scratch memory in the display's format, tied to no window, so both
  // pickers draw through it. Making a second one would leak the first's
  // context and section, and releasing it when the inner picker ends would
  // leave the outer one drawing on nothing.
  if (g_rowSurfaceUsers++ > 0) return 1;
  RowSurface surface = g_rowSurface;
  ForgetSurfaceObjects(&surface);
  HDC dc = GetDC(window);
  if (dc == nullptr) {
    g_rowSurface = surface;
    return 1;
  }
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) {
    MessageBoxA(window, "ERROR1", "error", MB_OK);
  } else {
    surface.memory = memory;
    void* pixels = nullptr;
    HBITMAP section = CreateRowSection(window, dc, &pixels);
    if (section != nullptr) {
      surface.section = section;
      surface.previous = SelectObject(memory, section);
      if (surface.previous != nullptr) {
        surface.pixels = static_cast<uint8_t*>(pixels);
        surface.bytes = SectionBytes(section);
      }
    }
  }
  surface.displayMode = DeviceMode(dc);
  if (surface.pixels != nullptr) ProbeRowSurface(&surface);
  ReleaseDC(window, dc);
  g_rowSurface = surface;
  return 1;
}

void ReleaseRowSurface() {
  // The last opening to end releases it.
  if (g_rowSurfaceUsers > 0 && --g_rowSurfaceUsers > 0) return;
  if (g_rowSurface.memory != nullptr) {
    if (g_rowSurface.previous != nullptr) {
      DeleteObject(SelectObject(g_rowSurface.memory, g_rowSurface.previous));
    } else if (g_rowSurface.section != nullptr) {
      DeleteObject(g_rowSurface.section);
    }
    DeleteDC(g_rowSurface.memory);
  }
  ForgetSurfaceObjects(&g_rowSurface);
}

const RowSurface& CurrentRowSurface() { return g_rowSurface; }

#ifdef WZ_TEST_HOOKS
RowSurface* RowSurfaceForTest() { return &g_rowSurface; }
#endif

void WriteRow(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  WriteRowAs(g_rowSurface.displayMode, dc, y, xFirst, xLast, row);
}

void WriteRow555(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  WriteRowAs(15, dc, y, xFirst, xLast, row);
}

void WriteRow565(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  WriteRowAs(16, dc, y, xFirst, xLast, row);
}

void WriteRow24(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  WriteRowAs(24, dc, y, xFirst, xLast, row);
}

void WriteRow32(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row) {
  WriteRowAs(32, dc, y, xFirst, xLast, row);
}

void DrawMarkerLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
  if (pen == nullptr) return;
  HGDIOBJ previous = SelectObject(dc, pen);
  if (previous != nullptr) {
    SetROP2(dc, R2_NOT);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, previous);
  }
  DeleteObject(pen);
}
