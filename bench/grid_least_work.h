// The least work a grid painter could do, as a reference row for the grid
// benchmarks (native and DLL): each painted pixel gets one 4-byte store, and
// nothing is read; a row with more painted pixels than the vectors that cover
// it (every pixel, every other pixel) is filled instead, as the painter fills
// a row, with the vectors of the given path, fewer stores still. The 4-byte
// store also overwrites the first byte of the next pixel and the fill every
// pixel, so this is not a correct painter; it only says how close the painter
// is to the bound that the stores set.
//
// Which pixels a row paints depends only on whether the row is on a
// horizontal line and on its parity, so the plan is at most four rows worked
// out once from IsGridPixel; painting then asks one remainder per row.
#pragma once

#include <cstdint>
#include <cstring>

#include "plugin/grid.h"
#include "settings/settings.h"

struct LeastWorkRow {
  int fill;            // the whole row filled
  uint64_t firstByte;  // otherwise: the first painted pixel's byte offset,
  uint64_t stepBytes;  // the distance to the next (0: none painted)
};

struct LeastWorkPlan {
  GridPath path;             // of the fill
  FilterSettings fill;       // settings whose row 0 is a fill in the colour
  uint32_t pixel;            // blue, green, red and one more byte
  int32_t cellHeight;
  LeastWorkRow rows[2][2];   // [on a horizontal line][y & 1]
};

// Works the plan out for an image of width x height pixels. Returns 0 if the
// painted columns of a row are not evenly spaced (the grid rule never does
// that, but the reference would then be wrong).
inline int MakeLeastWorkPlan(GridPath path, int32_t width, int32_t height, const FilterSettings& s,
                             LeastWorkPlan* plan) {
  *plan = LeastWorkPlan{};
  plan->path = path;
  plan->fill = {s.red, s.green, s.blue, 1, 1, 0};
  const uint8_t pixel[4] = {static_cast<uint8_t>(s.blue), static_cast<uint8_t>(s.green),
                            static_cast<uint8_t>(s.red), 0};
  memcpy(&plan->pixel, pixel, sizeof pixel);
  plan->cellHeight = s.cellHeight;
  const int64_t vectorBytes = path == GridPath::kAvx2 ? 32 : 16;
  const int64_t fillStores = (3 * static_cast<int64_t>(width) + vectorBytes - 1) / vectorBytes;
  bool planned[2][2] = {};
  for (int32_t y = 0; y < height; ++y) {
    const int onLine = IsMultipleOf(y, s.cellHeight);
    if (planned[onLine][y & 1]) continue;
    planned[onLine][y & 1] = true;
    int64_t count = 0, first = 0, step = 0, last = 0;
    for (int32_t x = 0; x < width; ++x) {
      if (!IsGridPixel(x, y, s)) continue;
      if (count == 0) first = x;
      if (count == 1) step = x - first;
      if (count >= 2 && x - last != step) return 0;
      last = x;
      ++count;
    }
    LeastWorkRow& row = plan->rows[onLine][y & 1];
    row.fill = count > fillStores;
    row.firstByte = 3 * static_cast<uint64_t>(first);
    row.stepBytes = count == 0 ? 0 : 3 * static_cast<uint64_t>(count == 1 ? width : step);
  }
  return 1;
}

// Row y of a buffer of at least 3 x width + 1 bytes.
inline void PaintLeastWork(const LeastWorkPlan& plan, uint8_t* row, int32_t width, int32_t y) {
  const LeastWorkRow& r = plan.rows[IsMultipleOf(y, plan.cellHeight)][y & 1];
  if (r.fill) {
    PaintGridRowOn(plan.path, row, width, 0, plan.fill);
    return;
  }
  // Locals, so that the stores into the row cannot change them.
  const uint32_t pixel = plan.pixel;
  const uint64_t step = r.stepBytes;
  const uint64_t rowBytes = 3 * static_cast<uint64_t>(width);
  if (step == 0 || r.firstByte >= rowBytes) return;
  // Right to left, as the painter goes, which is the faster order here.
  const uint64_t count = (rowBytes - 1 - r.firstByte) / step + 1;
  for (uint64_t k = count; k-- > 0;) memcpy(row + r.firstByte + k * step, &pixel, 4);
}
