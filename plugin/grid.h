// The grid rule: which pixels of the host's image take the line colour.
//
// A pixel (x, y), counted from 0 at the image's first column and row, is on a
// line when x is a multiple of cellWidth or y is a multiple of cellHeight.
// With `dotted` nonzero only the line pixels with x + y odd are painted, a
// checkerboard fixed to the image. A spacing of 0 has 0 as its only multiple;
// a negative spacing selects the same lines as its magnitude.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

// Whether v is a multiple of period (0 is the only multiple of 0).
constexpr bool IsMultipleOf(int32_t v, int32_t period) {
  // INT32_MIN % -1 is the one remainder C++ leaves undefined; -1 divides all.
  return period == 0 ? v == 0 : (period == -1 || v % period == 0);
}

// The reference rule for one pixel; the row painter is proven against it.
constexpr bool IsGridPixel(int32_t x, int32_t y, const FilterSettings& s) {
  const bool onLine = IsMultipleOf(x, s.cellWidth) || IsMultipleOf(y, s.cellHeight);
  if (s.dotted == 0) return onLine;
  return onLine && ((static_cast<uint32_t>(x) + static_cast<uint32_t>(y)) & 1u) != 0;
}

// Paints row y (a BgrRow of `width` pixels) with the settings' line colour:
// bytes 3x, 3x + 1, 3x + 2 of each grid pixel become blue, green, red (the
// low byte of each field); every other byte is left as the host wrote it.
// Uses ActiveGridPath().
void PaintGridRow(uint8_t* row, int32_t width, int32_t y, const FilterSettings& s);

// The instruction sets the dense rows (every pixel, every other pixel) can be
// painted with. kSse2 is the baseline every x86-64 processor has; the others
// run only where the processor and the system support them. Every path paints
// the same bytes.
enum class GridPath { kSse2, kAvx2 };

// Set to "1", this environment variable makes the painter keep to the
// baseline whatever the processor offers (to measure or check that path).
constexpr char kGridBaselineVariable[] = "WZ_QRL_GRID_BASELINE";

// "sse2" or "avx2", for reports.
const char* GridPathName(GridPath path);

// Whether this processor and system can run the path (kSse2 always).
int GridPathAvailable(GridPath path);

// The path to paint with, given the value of kGridBaselineVariable (null when
// unset) and whether AVX2 is available: the widest available unless the
// variable is "1".
GridPath ChooseGridPath(const char* baselineVariable, int avx2Available);

// The path PaintGridRow uses: chosen at the first call in the process from
// the environment and the processor, the same ever after.
GridPath ActiveGridPath();

// PaintGridRow with the dense rows painted on the given path, which must be
// available.
void PaintGridRowOn(GridPath path, uint8_t* row, int32_t width, int32_t y, const FilterSettings& s);

// The size of the row buffer for an image `width` pixels wide: 3 × width + 100
// bytes. Returns 0 for a negative width or one whose size does not fit in a
// signed 32-bit integer; no buffer can be had for those.
int RowBufferSize(int32_t width, size_t* size);
