#include "plugin/grid.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugin/grid_rows.h"

// The row painter decides once per row which columns it paints and then
// paints them without asking per pixel:
//   - a row on a horizontal line paints every pixel (solid) or every other
//     pixel (dotted, the parity fixed by the row);
//   - any other row paints the columns that are multiples of cellWidth, in
//     dotted mode only those of the right parity.
// Either way the painted columns are x = first, first + stride, ... The
// dense rows (strides 1 and 2) are bounded by the number of instructions, so
// they are painted with the widest vectors the processor has (grid_rows.cpp):
// an all-pixel row is filled, an every-other-pixel row is blended with the
// colour through a byte mask. Wider strides store the three colour bytes of
// each painted pixel and touch nothing else; there the stores are the bound
// and vectors would not help. No division happens per pixel and nothing is
// allocated. IsGridPixel stays the reference that the tests hold this to.

namespace {

// The distance between the multiples of a spacing: its magnitude, which for
// INT32_MIN (2^31) needs the unsigned type.
uint32_t SpacingMagnitude(int32_t spacing) {
  return spacing < 0 ? 0u - static_cast<uint32_t>(spacing) : static_cast<uint32_t>(spacing);
}

void PaintPixel(uint8_t* row, uint64_t x, const uint8_t (&colour)[3]) {
  memcpy(row + 3 * x, colour, 3);
}

// Every pixel of the row.
void FillRow(GridPath path, uint8_t* row, int32_t width, const uint8_t (&colour)[3]) {
  uint8_t table[kColourTableBytes];
  MakeColourTable(colour, table);
  const size_t n = 3 * static_cast<size_t>(width);
  if (path == GridPath::kAvx2 && n >= 32) {
    FillRowAvx2(row, n, table);
  } else if (n >= 16) {
    FillRowSse2(row, n, table);
  } else {
    memcpy(row, table, n);  // the table starts on a pixel
  }
}

// Every other pixel: those with (x & 1) == phase.
void PaintAlternatePixels(GridPath path, uint8_t* row, int32_t width, uint32_t phase,
                          const uint8_t (&colour)[3]) {
  const size_t n = 3 * static_cast<size_t>(width);
  if (n < 16) {
    for (uint64_t x = phase; x < static_cast<uint64_t>(width); x += 2) PaintPixel(row, x, colour);
    return;
  }
  uint8_t table[kColourTableBytes];
  MakeColourTable(colour, table);
  if (path == GridPath::kAvx2 && n >= 32) {
    BlendAlternateAvx2(row, n, phase, table);
  } else {
    BlendAlternateSse2(row, n, phase, table);
  }
}

// Columns first, first + stride, ... (stride >= 3): each painted pixel's
// three bytes stored directly (a 2-byte and a 1-byte store), nothing else
// read or written. Right to left, as the dense rows are (grid_rows.cpp says
// why): at a 16-pixel spacing every store meets a cache line of its own, and
// left to right half of them find it already gone from the first level.
void PaintColumns(uint8_t* row, int32_t width, uint64_t first, uint64_t stride,
                  const uint8_t (&colour)[3]) {
  const uint64_t rowBytes = 3 * static_cast<uint64_t>(width);
  const uint64_t firstByte = 3 * first;
  if (firstByte >= rowBytes) return;
  uint16_t blueGreen;
  memcpy(&blueGreen, colour, 2);
  const uint8_t red = colour[2];
  const uint64_t step = 3 * stride;
  const uint64_t count = (rowBytes - 1 - firstByte) / step + 1;
  for (uint64_t k = count; k-- > 0;) {
    const uint64_t offset = firstByte + k * step;
    memcpy(row + offset, &blueGreen, 2);
    row[offset + 2] = red;
  }
}

}  // namespace

void PaintGridRowOn(GridPath path, uint8_t* row, int32_t width, int32_t y, const FilterSettings& s) {
  if (width <= 0) return;
  const uint8_t colour[3] = {static_cast<uint8_t>(s.blue), static_cast<uint8_t>(s.green),
                             static_cast<uint8_t>(s.red)};

  // The painted columns: first, first + stride, ...; a stride of 0 means
  // column `first` alone (a cellWidth of 0 has 0 as its only multiple).
  uint64_t first = 0;
  uint64_t stride = IsMultipleOf(y, s.cellHeight) ? 1 : SpacingMagnitude(s.cellWidth);

  if (s.dotted != 0) {
    // (x + y) odd: x needs the parity opposite to y's.
    const uint32_t parity = (static_cast<uint32_t>(y) & 1u) ^ 1u;
    if (stride % 2 == 0) {
      // Column 0 and every multiple of an even stride are even.
      if (parity != 0) return;
    } else {
      // Multiples of an odd stride alternate between even and odd; the first
      // one of the wanted parity is 0 or the stride itself.
      first = parity != 0 ? stride : 0;
      stride *= 2;
    }
  }

  if (stride == 0) {
    PaintPixel(row, 0, colour);
  } else if (stride == 1) {
    FillRow(path, row, width, colour);
  } else if (stride == 2) {
    PaintAlternatePixels(path, row, width, static_cast<uint32_t>(first), colour);
  } else {
    PaintColumns(row, width, first, stride, colour);
  }
}

void PaintGridRow(uint8_t* row, int32_t width, int32_t y, const FilterSettings& s) {
  PaintGridRowOn(ActiveGridPath(), row, width, y, s);
}

const char* GridPathName(GridPath path) { return path == GridPath::kAvx2 ? "avx2" : "sse2"; }

int GridPathAvailable(GridPath path) {
  if (path == GridPath::kSse2) return 1;
  // Asks CPUID, and XGETBV for whether the system saves the 32-byte
  // registers; the answer is read once by libgcc and kept.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 1 : 0;
}

GridPath ChooseGridPath(const char* baselineVariable, int avx2Available) {
  const bool baselineForced = baselineVariable != nullptr && strcmp(baselineVariable, "1") == 0;
  return avx2Available != 0 && !baselineForced ? GridPath::kAvx2 : GridPath::kSse2;
}

GridPath ActiveGridPath() {
  static const GridPath path = ChooseGridPath(getenv(kGridBaselineVariable), GridPathAvailable(GridPath::kAvx2));
  return path;
}

int RowBufferSize(int32_t width, size_t* size) {
  *size = 0;
  if (width < 0) return 0;
  const int64_t bytes = 3 * static_cast<int64_t>(width) + 100;
  if (bytes > INT32_MAX) return 0;
  *size = static_cast<size_t>(bytes);
  return 1;
}
