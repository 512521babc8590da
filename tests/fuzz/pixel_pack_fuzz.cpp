// Any row, position, width, display layout and channel offsets packed into
// the picker's surface line.
//
// Input layout (fields shorter than the input read as zeros):
//   byte   0      layout: mod 5 gives 15, 16, 24, 32, or the mode in 1..4
//   bytes  1..4   an arbitrary display mode (any int32)
//   bytes  5..8   screen line y            bytes 9..12  xFirst
//   bytes 13..16  xLast
//   byte  17      pixel count: even -> PackedPixelCount(xFirst, xLast),
//                 odd -> the count in bytes 18..21 as it is (any int32)
//   bytes 18..21  a raw pixel count
//   bytes 22..24  red, green, blue offset: below 192 -> that byte mod 3,
//                 otherwise the raw offset in bytes 25..28, 29..32, 33..36
//   bytes 25..36  three raw offsets (any int32)
//   bytes 37..40  seed of what the surface line held before
//   the rest      the row's pixel bytes, repeated to fill the row
//
// What must hold: the line (640 pixels of 4 bytes) lies between two guard
// zones that ASan poisons, so any access beyond it is reported at once; the
// row sits in a heap buffer of exactly the pixels that the clamped count
// covers, so no read beyond it goes unseen either; afterwards the line equals
// a reference packing written out here from the dither tables (15, 16) or the
// offset rules (24, 32; any other mode leaves the line as it was), and the
// two probes read the packed bytes into values within their ranges.
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "picker/pixel_pack.h"

namespace {

constexpr size_t kLineBytes = static_cast<size_t>(kSurfaceWidth) * 4;
constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xA5;

// The dither tables, written out again so that the reference does not lean
// on the ones under test.
constexpr uint8_t kLevel5[8] = {0, 2, 4, 6, 8, 10, 12, 15};
constexpr uint8_t kLevel6[4] = {0, 5, 9, 15};
constexpr uint8_t kPattern[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, {0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00}, {0xAA, 0x44, 0xAA, 0x00, 0xAA, 0x44, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, {0xAA, 0x55, 0xAA, 0x11, 0xAA, 0x55, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0xAA, 0x55, 0xAA, 0xDD, 0xAA, 0x55, 0xAA, 0xDD},
    {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD}, {0xAA, 0x77, 0xAA, 0xFF, 0xAA, 0x77, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF}, {0xAA, 0xFF, 0xBB, 0xFF, 0xAA, 0xFF, 0xBB, 0xFF},
    {0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

int32_t ClampCount(int64_t n) { return n <= 0 ? 0 : (n > kSurfaceWidth ? kSurfaceWidth : static_cast<int32_t>(n)); }

uint32_t Raise5(uint32_t c, uint32_t column, uint32_t line) {
  return ((kPattern[kLevel5[c % 8]][line] >> column) & 1u) != 0 && c < 247 ? c + 8 : c;
}
uint32_t Raise6(uint32_t g, uint32_t column, uint32_t line) {
  return ((kPattern[kLevel6[g % 4]][line] >> column) & 1u) != 0 && g < 251 ? g + 4 : g;
}

void ReferencePack(int32_t mode, uint8_t* line, int32_t y, int32_t xFirst, const uint8_t* row, int32_t count,
                   const int32_t offsets[3]) {
  const uint32_t screenLine = static_cast<uint32_t>(static_cast<int64_t>(y) & 7);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t b = row[3 * i], g = row[3 * i + 1], r = row[3 * i + 2];
    const uint32_t column = static_cast<uint32_t>((static_cast<int64_t>(xFirst) + i) & 7);
    uint32_t word = 0;
    if (mode == 15) {
      word = (Raise5(r, column, screenLine) >> 3) << 10 | (Raise5(g, column, screenLine) >> 3) << 5 |
             (Raise5(b, column, screenLine) >> 3);
    } else if (mode == 16) {
      word = (Raise5(r, column, screenLine) >> 3) << 11 | (Raise6(g, column, screenLine) >> 2) << 5 |
             (Raise5(b, column, screenLine) >> 3);
    }
    if (mode == 15 || mode == 16) {
      FUZZ_CHECK(word <= 0xFFFF);
      line[2 * i] = static_cast<uint8_t>(word);
      line[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    } else if (mode == 24 || mode == 32) {
      uint8_t* pixel = line + (mode == 24 ? 3 : 4) * i;
      const uint8_t channel[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
      for (int k = 0; k < 3; ++k) {
        if (offsets[k] >= 0 && offsets[k] <= 2) pixel[offsets[k]] = channel[k];
      }
    }
  }
}

void CheckProbes(const uint8_t* line, int32_t bytesPerPixel, const int32_t start[3]) {
  const int32_t depth = ProbeDepth16(line);
  const uint32_t word = line[0] | static_cast<uint32_t>(line[1]) << 8;
  FUZZ_CHECK(depth == ((word & 0x07E0) == 0x07E0 ? 16 : 15));

  int32_t offsets[3] = {start[0], start[1], start[2]};
  ProbeChannelOffsets(line, bytesPerPixel, &offsets[0], &offsets[1], &offsets[2]);
  for (int j = 0; j < 3; ++j) {
    int32_t expected = start[j];
    if (bytesPerPixel == 3 || bytesPerPixel == 4) {
      for (int i = 0; i < 3; ++i) {
        if (line[j * bytesPerPixel + i] != 0) expected = i;
      }
    }
    FUZZ_CHECK(offsets[j] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const uint8_t layout = TakeByte(&in);
  const int32_t anyMode = TakeInt32(&in);
  static const int32_t kModes[4] = {15, 16, 24, 32};
  const int32_t mode = layout % 5 == 4 ? anyMode : kModes[layout % 5];
  const int32_t y = TakeInt32(&in);
  const int32_t xFirst = TakeInt32(&in);
  const int32_t xLast = TakeInt32(&in);
  const uint8_t countChoice = TakeByte(&in);
  const int32_t rawCount = TakeInt32(&in);
  uint8_t offsetChoice[3];
  for (uint8_t& c : offsetChoice) c = TakeByte(&in);
  int32_t offsets[3];
  for (int k = 0; k < 3; ++k) {
    const int32_t raw = TakeInt32(&in);
    offsets[k] = offsetChoice[k] < 192 ? offsetChoice[k] % 3 : raw;
  }
  uint32_t noise = static_cast<uint32_t>(TakeInt32(&in));

  const int32_t packed = PackedPixelCount(xFirst, xLast);
  FUZZ_CHECK(packed == ClampCount(static_cast<int64_t>(xLast) - xFirst + 1));
  const int32_t n = (countChoice & 1) == 0 ? packed : rawCount;
  const int32_t count = ClampCount(n);

  // The row: exactly the pixels that can be packed, from the input's tail.
  const size_t rowBytes = 3 * static_cast<size_t>(count);
  std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes]);
  const size_t tail = RestSize(in, SIZE_MAX);
  for (size_t i = 0; i < rowBytes; ++i) row[i] = tail > 0 ? RestData(in)[i % tail] : 0;

  // The surface line between two poisoned guard zones.
  std::unique_ptr<uint8_t[]> block(new uint8_t[kGuard + kLineBytes + kGuard]);
  memset(block.get(), kGuardByte, kGuard + kLineBytes + kGuard);
  uint8_t* line = block.get() + kGuard;
  for (size_t i = 0; i < kLineBytes; ++i) line[i] = static_cast<uint8_t>(NextNoise(&noise));
  std::vector<uint8_t> expected(line, line + kLineBytes);
  ReferencePack(mode, expected.data(), y, xFirst, row.get(), count, offsets);

  ASAN_POISON_MEMORY_REGION(block.get(), kGuard);
  ASAN_POISON_MEMORY_REGION(line + kLineBytes, kGuard);
  PackRow(mode, line, y, xFirst, row.get(), n, offsets[0], offsets[1], offsets[2]);
  ASAN_UNPOISON_MEMORY_REGION(block.get(), kGuard);
  ASAN_UNPOISON_MEMORY_REGION(line + kLineBytes, kGuard);

  for (size_t i = 0; i < kGuard; ++i) {
    FUZZ_CHECK(block[i] == kGuardByte);
    FUZZ_CHECK(line[kLineBytes + i] == kGuardByte);
  }
  FUZZ_CHECK(memcmp(line, expected.data(), kLineBytes) == 0);

  // A null row or line writes nothing.
  PackRow(mode, line, y, xFirst, nullptr, n, offsets[0], offsets[1], offsets[2]);
  PackRow(mode, nullptr, y, xFirst, row.get(), n, offsets[0], offsets[1], offsets[2]);
  FUZZ_CHECK(memcmp(line, expected.data(), kLineBytes) == 0);

  CheckProbes(line, layout % 5 == 4 ? anyMode : (mode == 24 ? 3 : 4), offsets);
  return 0;
}
