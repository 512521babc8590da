// Row packing for the picker's surface line: dithered 5-5-5 / 5-6-5 words and
// byte copies for 24- and 32-bit layouts, plus the depth and order probes.
#include "picker/pixel_pack.h"

namespace {

// Clamp a caller's pixel count to what the surface line holds.
int32_t LineCount(int32_t n) {
  // Negative counts are caught here as well as zero, so the loops that use the result as their
  // bound never see a count outside 0..kSurfaceWidth.
  if (n <= 0) return 0;
  return n > kSurfaceWidth ? kSurfaceWidth : n;
}

// Low three bits of xFirst + i without signed overflow.
uint32_t Column(int32_t xFirst, int32_t i) {
  // Unsigned addition wraps modulo 2^32, a multiple of 8, so the low three bits stay right for
  // negative columns too: xFirst -7 with i 0 gives column 1.
  return (static_cast<uint32_t>(xFirst) + static_cast<uint32_t>(i)) & 7u;
}

// 5-bit channel: one step up where the pattern for its dropped bits is set.
uint32_t Dither5(uint32_t c, uint32_t mask, uint32_t line) {
  if ((DitherPattern[Level5[c & 7]][line] & mask) != 0 && c < 247) c += 8;
  return c;
}

// 6-bit channel (green in 5-6-5).
uint32_t Dither6(uint32_t g, uint32_t mask, uint32_t line) {
  // Only two bits are dropped, so a step is 4 rather than 8. Without the bound, 252 + 4 = 256
  // would shift down to 64 and carry into red's field.
  if ((DitherPattern[Level6[g & 3]][line] & mask) != 0 && g < 251) g += 4;
  return g;
}

uint16_t Pack555(uint32_t r, uint32_t g, uint32_t b, uint32_t col,
                 uint32_t line) {
  // One mask serves all three channels, so equal values are raised together and a grey stays grey
  // in 5-5-5.
  const uint32_t mask = ColumnMask[col];
  r = Dither5(r, mask, line);
  g = Dither5(g, mask, line);
  b = Dither5(b, mask, line);
  // The shifts discard the low bits the dither has already used. For (7, 7, 7) each channel
  // becomes 15, then 1, giving 0x0421.
  return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

uint16_t Pack565(uint32_t r, uint32_t g, uint32_t b, uint32_t col,
                 uint32_t line) {
  const uint32_t mask = ColumnMask[col];
  r = Dither5(r, mask, line);
  g = Dither6(g, mask, line);
  b = Dither5(b, mask, line);
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Storing byte by byte fixes the order whatever the host's own, and puts no alignment demand on
// the line.
void StoreWord(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w & 0xFF);
  p[1] = static_cast<uint8_t>(w >> 8);
}

bool ValidOffset(int32_t offset) { return offset >= 0 && offset <= 2; }

// Shared by the 24- and 32-bit layouts; `stride` is 3 or 4.
void PackBytes(uint8_t* line, const uint8_t* row, int32_t n, int32_t stride,
               int32_t redOffset, int32_t greenOffset, int32_t blueOffset) {
  if (line == nullptr || row == nullptr) return;
  n = LineCount(n);
  // Each channel is judged separately, so one unusable offset does not stop the other two being
  // copied.
  const bool r = ValidOffset(redOffset);
  const bool g = ValidOffset(greenOffset);
  const bool b = ValidOffset(blueOffset);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* src = row + 3 * i;
    uint8_t* dst = line + stride * i;
    if (r) dst[redOffset] = src[2];
    if (g) dst[greenOffset] = src[1];
    if (b) dst[blueOffset] = src[0];
  }
}

}  // namespace

int32_t PackedPixelCount(int32_t xFirst, int32_t xLast) {
  // Both ends are inclusive. Widening before the subtraction keeps INT32_MIN..INT32_MAX from
  // overflowing.
  const int64_t n = static_cast<int64_t>(xLast) - xFirst + 1;
  if (n <= 0) return 0;
  return n > kSurfaceWidth ? kSurfaceWidth : static_cast<int32_t>(n);
}

uint16_t PackPixel555(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y) {
  return Pack555(r, g, b, Column(x, 0), static_cast<uint32_t>(y) & 7u);
}

uint16_t PackPixel565(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y) {
  return Pack565(r, g, b, Column(x, 0), static_cast<uint32_t>(y) & 7u);
}

void PackRow555(uint8_t* line, int32_t y, int32_t xFirst, const uint8_t* row,
                int32_t n) {
  if (line == nullptr || row == nullptr) return;
  n = LineCount(n);
  const uint32_t dy = static_cast<uint32_t>(y) & 7u;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = row + 3 * i;
    // The store position depends on i alone while the dither column includes xFirst, so a row
    // begun further right still continues the same screen pattern.
    StoreWord(line + 2 * i, Pack555(p[2], p[1], p[0], Column(xFirst, i), dy));
  }
}

void PackRow565(uint8_t* line, int32_t y, int32_t xFirst, const uint8_t* row,
                int32_t n) {
  if (line == nullptr || row == nullptr) return;
  n = LineCount(n);
  const uint32_t dy = static_cast<uint32_t>(y) & 7u;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = row + 3 * i;
    StoreWord(line + 2 * i, Pack565(p[2], p[1], p[0], Column(xFirst, i), dy));
  }
}

void PackRow24(uint8_t* line, const uint8_t* row, int32_t n, int32_t redOffset,
               int32_t greenOffset, int32_t blueOffset) {
  PackBytes(line, row, n, 3, redOffset, greenOffset, blueOffset);
}

void PackRow32(uint8_t* line, const uint8_t* row, int32_t n, int32_t redOffset,
               int32_t greenOffset, int32_t blueOffset) {
  PackBytes(line, row, n, 4, redOffset, greenOffset, blueOffset);
}

// These sizes must agree with the strides the PackRow functions write.
int32_t PackedPixelBytes(int32_t displayMode) {
  switch (displayMode) {
    case 15: case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

void PackRow(int32_t displayMode, uint8_t* line, int32_t y, int32_t xFirst,
             const uint8_t* row, int32_t n, int32_t redOffset,
             int32_t greenOffset, int32_t blueOffset) {
  switch (displayMode) {
    case 15: PackRow555(line, y, xFirst, row, n); break;
    case 16: PackRow565(line, y, xFirst, row, n); break;
    case 24: PackRow24(line, row, n, redOffset, greenOffset, blueOffset); break;
    case 32: PackRow32(line, row, n, redOffset, greenOffset, blueOffset); break;
    default: break;
  }
}

int32_t ProbeDepth16(const uint8_t* pixels) {
  const uint32_t word = pixels[0] | static_cast<uint32_t>(pixels[1]) << 8;
  // Pure green in 5-5-5 is 0x03E0, which leaves bit 10 clear and so fails the test.
  return (word & 0x07E0) == 0x07E0 ? 16 : 15;
}

void ProbeChannelOffsets(const uint8_t* pixels, int32_t bytesPerPixel,
                         int32_t* redOffset, int32_t* greenOffset,
                         int32_t* blueOffset) {
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  int32_t* const offsets[3] = {redOffset, greenOffset, blueOffset};
  for (int32_t j = 0; j < 3; ++j) {
    const uint8_t* p = pixels + j * bytesPerPixel;
    for (int32_t i = 2; i >= 0; --i) {
      if (p[i] != 0) {
        *offsets[j] = i;
        // Stopping at the first hit keeps a lower nonzero byte from replacing the higher one.
        break;
      }
    }
  }
}
