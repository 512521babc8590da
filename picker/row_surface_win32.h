// The colour picker's off-screen row surface and its row writers.
//
// A 640 × 5 top-down section compatible with the display, selected into a
// memory device context. Each rendered BgrRow is packed into the section's
// first line in the display's own layout (5-5-5 and 5-6-5 with an ordered
// dither, 24 and 32 bits through the probed channel offsets) and copied to
// the target with one block transfer. It lives exactly as long as one
// opening of the picker (the outermost, when a second picker opens while one
// is open).
#pragma once

#include <windows.h>

#include <cstdint>

// The surface and the display layout its rows are packed in. There is one,
// process-wide: its objects live from PrepareRowSurface to ReleaseRowSurface,
// the layout stays as last probed.
struct RowSurface {
  uint8_t* pixels;   // first byte of the section's pixel memory, or null
  size_t bytes;      // bytes of pixel memory behind `pixels`; no writer goes past them
  HBITMAP section;   // the device-independent section
  HDC memory;        // memory context with the section selected
  HGDIOBJ previous;  // the bitmap the section replaced, put back at release
  // planes × bits per pixel of the display, refined by the probe: 15, 16, 24,
  // 32, or any other number, for which WriteRow draws nothing. Chosen once,
  // when the surface is prepared.
  int32_t displayMode;
  // Byte position of each channel inside a 24- or 32-bit surface pixel.
  int32_t redOffset;
  int32_t greenOffset;
  int32_t blueOffset;
};

// Creates the surface for `window`'s display and probes its layout. When the
// section cannot be created it shows "ERROR1" and leaves no pixel memory;
// every writer then draws nothing. Always returns 1. Openings nest: while a
// surface is held, PrepareRowSurface makes none and the caller shares the
// one held, which the ReleaseRowSurface of the outermost opening releases.
int PrepareRowSurface(HWND window);
void ReleaseRowSurface();

// The surface as prepared (all empty outside an opening of the picker).
const RowSurface& CurrentRowSurface();

// Puts pixels 0..xLast − xFirst of `row` on `dc` at columns xFirst..xLast of
// line y (at most 640 pixels), in the layout the surface was prepared with.
void WriteRow(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow555(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow565(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow24(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow32(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);

// An inverting dotted line; drawing the same line twice restores the pixels.
void DrawMarkerLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

#ifdef WZ_TEST_HOOKS
// Test programs (built against the `win_hooks` library) can fail the next
// section on purpose, to see what the user gets when the picker has no
// surface (PrepareRowSurface clears the switch again), and change the
// prepared layout, to try the writers in layouts the display does not have.
// The shipped DLL has neither.
extern int32_t g_failNextSectionForTest;
RowSurface* RowSurfaceForTest();
#endif
