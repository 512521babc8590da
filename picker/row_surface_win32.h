// The colour picker's off-screen row surface and its row writers.
//
// A 640 × 5 top-down section compatible with the display, selected into a
// memory device context. Each rendered BgrRow is packed into the section's
// first line in the display's own layout (5-5-5 and 5-6-5 with an ordered
// dither, 24 and 32 bits through the probed channel offsets) and copied to
// the target with one block transfer. It lives exactly as long as one
// opening of the picker.
#pragma once

#include <windows.h>

#include <cstdint>

struct RowSurface {
  uint8_t* pixels;   // first byte of the section's pixel memory, or null
  HBITMAP section;   // the device-independent section
  HDC memory;        // memory context with the section selected
  HGDIOBJ previous;  // the bitmap the section replaced, put back at release
};

extern RowSurface g_rowSurface;
// planes × bits per pixel of the display, refined by the probe: 15, 16, 24, 32,
// or any other number, for which WriteRow draws nothing.
extern int32_t g_displayMode;
// Byte position of each channel inside a 24- or 32-bit surface pixel.
extern int32_t g_redOffset;
extern int32_t g_greenOffset;
extern int32_t g_blueOffset;

// Test hook: when nonzero, the next PrepareRowSurface behaves as if the
// section could not be created (the "ERROR1" path) and clears it again.
// Product code never sets it.
extern int32_t g_failNextSectionForTest;

// Creates the surface for `window`'s display and probes its layout. When the
// section cannot be created it shows "ERROR1" and leaves no pixel memory;
// every writer then draws nothing. Always returns 1.
int PrepareRowSurface(HWND window);
void ReleaseRowSurface();

// Puts pixels 0..xLast − xFirst of `row` on `dc` at columns xFirst..xLast of
// line y (at most 640 pixels), in the layout of g_displayMode.
void WriteRow(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow555(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow565(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow24(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);
void WriteRow32(HDC dc, int32_t y, int32_t xFirst, int32_t xLast, const uint8_t* row);

// An inverting dotted line; drawing the same line twice restores the pixels.
void DrawMarkerLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
