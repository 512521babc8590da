#include "plugin/grid.h"

#include <cstdint>
#include <cstring>

// The row painter decides once per row which columns it paints and then
// paints them without asking per pixel:
//   - a row on a horizontal line paints every pixel (solid) or every other
//     pixel (dotted, the parity fixed by the row);
//   - any other row paints the columns that are multiples of cellWidth, in
//     dotted mode only those of the right parity.
// Either way the painted columns are x = first, first + stride, ... An
// all-pixel row is filled 48 bytes (16 pixels) at a time from a ready block;
// an every-other-pixel row blends each 48-byte block with the colour through
// a byte mask, eight bytes at a time (the compiler pairs the words into
// SSE2 vectors); wider strides store the three colour bytes of each painted
// pixel and touch nothing else. No division happens per pixel and nothing is
// allocated. IsGridPixel stays the reference that the tests hold this to.

namespace {

// 16 pixels: the smallest run of whole pixels that is a whole number of
// 8-byte words (six) and of 16-byte vectors (three).
constexpr int32_t kBlockPixels = 16;
constexpr size_t kBlockBytes = 3 * kBlockPixels;

// The distance between the multiples of a spacing: its magnitude, which for
// INT32_MIN (2^31) needs the unsigned type.
uint32_t SpacingMagnitude(int32_t spacing) {
  return spacing < 0 ? 0u - static_cast<uint32_t>(spacing) : static_cast<uint32_t>(spacing);
}

void PaintPixel(uint8_t* row, uint64_t x, const uint8_t (&colour)[3]) {
  memcpy(row + 3 * x, colour, 3);
}

// Every pixel of the row.
void FillRow(uint8_t* row, int32_t width, const uint8_t (&colour)[3]) {
  uint8_t block[kBlockBytes];
  for (size_t i = 0; i < kBlockBytes; i += 3) memcpy(block + i, colour, 3);
  uint8_t* p = row;
  uint8_t* const end = row + 3 * static_cast<size_t>(width);
  while (static_cast<size_t>(end - p) >= kBlockBytes) {
    memcpy(p, block, kBlockBytes);
    p += kBlockBytes;
  }
  // The block starts on a pixel, so its first bytes are whole pixels too.
  memcpy(p, block, static_cast<size_t>(end - p));
}

// Every other pixel: those with (x & 1) == phase.
void PaintAlternatePixels(uint8_t* row, int32_t width, uint32_t phase, const uint8_t (&colour)[3]) {
  // A block holds an even number of pixels, so each block has the same mask.
  uint8_t paintBytes[kBlockBytes];
  uint8_t keepBytes[kBlockBytes];
  for (int32_t i = 0; i < kBlockPixels; ++i) {
    const bool painted = (static_cast<uint32_t>(i) & 1u) == phase;
    for (int32_t c = 0; c < 3; ++c) {
      paintBytes[3 * i + c] = painted ? colour[c] : 0x00;
      keepBytes[3 * i + c] = painted ? 0x00 : 0xFF;
    }
  }
  // Six words of each mask, held in locals for the whole row (the compiler
  // pairs them into three 16-byte vectors).
  uint64_t p0, p1, p2, p3, p4, p5, k0, k1, k2, k3, k4, k5;
  memcpy(&p0, paintBytes + 0, 8);
  memcpy(&p1, paintBytes + 8, 8);
  memcpy(&p2, paintBytes + 16, 8);
  memcpy(&p3, paintBytes + 24, 8);
  memcpy(&p4, paintBytes + 32, 8);
  memcpy(&p5, paintBytes + 40, 8);
  memcpy(&k0, keepBytes + 0, 8);
  memcpy(&k1, keepBytes + 8, 8);
  memcpy(&k2, keepBytes + 16, 8);
  memcpy(&k3, keepBytes + 24, 8);
  memcpy(&k4, keepBytes + 32, 8);
  memcpy(&k5, keepBytes + 40, 8);

  const int32_t blocks = width / kBlockPixels;
  uint8_t* p = row;
  for (int32_t b = 0; b < blocks; ++b, p += kBlockBytes) {
    uint64_t w0, w1, w2, w3, w4, w5;
    memcpy(&w0, p + 0, 8);
    memcpy(&w1, p + 8, 8);
    memcpy(&w2, p + 16, 8);
    memcpy(&w3, p + 24, 8);
    memcpy(&w4, p + 32, 8);
    memcpy(&w5, p + 40, 8);
    w0 = (w0 & k0) | p0;
    w1 = (w1 & k1) | p1;
    w2 = (w2 & k2) | p2;
    w3 = (w3 & k3) | p3;
    w4 = (w4 & k4) | p4;
    w5 = (w5 & k5) | p5;
    memcpy(p + 0, &w0, 8);
    memcpy(p + 8, &w1, 8);
    memcpy(p + 16, &w2, 8);
    memcpy(p + 24, &w3, 8);
    memcpy(p + 32, &w4, 8);
    memcpy(p + 40, &w5, 8);
  }
  for (uint64_t x = static_cast<uint64_t>(blocks) * kBlockPixels + phase;
       x < static_cast<uint64_t>(width); x += 2) {
    PaintPixel(row, x, colour);
  }
}

// Columns first, first + stride, ... (stride >= 3): each painted pixel's
// three bytes stored directly (a 2-byte and a 1-byte store), nothing else
// read or written.
void PaintColumns(uint8_t* row, int32_t width, uint64_t first, uint64_t stride,
                  const uint8_t (&colour)[3]) {
  uint16_t blueGreen;
  memcpy(&blueGreen, colour, 2);
  const uint8_t red = colour[2];
  const uint64_t step = 3 * stride;
  const uint64_t rowBytes = 3 * static_cast<uint64_t>(width);
  for (uint64_t offset = 3 * first; offset < rowBytes; offset += step) {
    memcpy(row + offset, &blueGreen, 2);
    row[offset + 2] = red;
  }
}

}  // namespace

void PaintGridRow(uint8_t* row, int32_t width, int32_t y, const FilterSettings& s) {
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
    FillRow(row, width, colour);
  } else if (stride == 2) {
    PaintAlternatePixels(row, width, static_cast<uint32_t>(first), colour);
  } else {
    PaintColumns(row, width, first, stride, colour);
  }
}

int RowBufferSize(int32_t width, size_t* size) {
  *size = 0;
  if (width < 0) return 0;
  const int64_t bytes = 3 * static_cast<int64_t>(width) + 100;
  if (bytes > INT32_MAX) return 0;
  *size = static_cast<size_t>(bytes);
  return 1;
}
