#include "picker/pixel_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

uint16_t WordAt(const uint8_t* line, int32_t i) {
  return static_cast<uint16_t>(line[2 * i] | line[2 * i + 1] << 8);
}

// A BgrRow of n copies of one colour.
std::vector<uint8_t> SolidRow(int32_t n, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> row(3 * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    row[3 * i] = b;
    row[3 * i + 1] = g;
    row[3 * i + 2] = r;
  }
  return row;
}

int32_t BitCount(uint32_t v) {
  int32_t n = 0;
  for (; v != 0; v >>= 1) n += static_cast<int32_t>(v & 1);
  return n;
}

// The ordered dither's tables as a dither needs them, checked by their
// properties rather than copied: each level raises more of the 64 places than
// the one below it and keeps every place the lower level raised, so a smooth
// gradient never flickers back; the pattern repeats every 4 lines; level 0
// raises nothing and level 15 everything.
TEST(PixelPackTables, DitherLevelsGrowAndNest) {
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(1u << x, ColumnMask[x]) << x;
  int32_t raisedBelow = -1;
  for (int32_t level = 0; level < 16; ++level) {
    int32_t raised = 0;
    for (int32_t row = 0; row < 8; ++row) {
      raised += BitCount(DitherPattern[level][row]);
      EXPECT_EQ(DitherPattern[level][row], DitherPattern[level][row & 3]) << "level " << level << " row " << row;
      if (level > 0) {
        const uint8_t below = DitherPattern[level - 1][row];
        EXPECT_EQ(DitherPattern[level][row] & below, below) << "level " << level << " row " << row;
      }
    }
    EXPECT_GT(raised, raisedBelow) << "level " << level;
    raisedBelow = raised;
    if (level == 0) EXPECT_EQ(raised, 0);
    if (level == 15) EXPECT_EQ(raised, 64);
  }
  // The levels for the dropped bits: 0 for nothing dropped, 15 for the most,
  // rising with the dropped value.
  EXPECT_EQ(Level5[0], 0);
  EXPECT_EQ(Level5[7], 15);
  EXPECT_EQ(Level6[0], 0);
  EXPECT_EQ(Level6[3], 15);
  for (int32_t i = 1; i < 8; ++i) EXPECT_GT(Level5[i], Level5[i - 1]) << i;
  for (int32_t i = 1; i < 4; ++i) EXPECT_GT(Level6[i], Level6[i - 1]) << i;
}

TEST(PackedPixelCount, ClampsToSurface) {
  struct Case {
    int32_t xFirst, xLast, want;
  };
  const Case cases[] = {
      {0, 0, 1},
      {0, 59, 60},
      {10, 19, 10},
      {0, 639, 640},
      {0, 640, 640},
      {0, 999, 640},
      {0, -1, 0},
      {5, 3, 0},
      {INT32_MIN, INT32_MAX, 640},
      {INT32_MAX, INT32_MIN, 0},
      {INT32_MAX, INT32_MAX, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, PackedPixelCount(c.xFirst, c.xLast))
        << "xFirst " << c.xFirst << " xLast " << c.xLast;
  }
}

TEST(PackPixel, KnownWords) {
  struct Case {
    const char* name;
    int32_t depth;  // 15 or 16
    uint8_t r, g, b;
    int32_t x, y;
    uint16_t want;
  };
  const Case cases[] = {
      {"565 white 0,0", 16, 255, 255, 255, 0, 0, 0xFFFF},
      {"565 white 1,0", 16, 255, 255, 255, 1, 0, 0xFFFF},
      {"565 white 3,5", 16, 255, 255, 255, 3, 5, 0xFFFF},
      {"565 white 7,7", 16, 255, 255, 255, 7, 7, 0xFFFF},
      {"565 white 630,2", 16, 255, 255, 255, 630, 2, 0xFFFF},
      {"565 (4,2,0) 0,0", 16, 4, 2, 0, 0, 0, 0x0000},
      {"565 (4,2,0) 1,0", 16, 4, 2, 0, 1, 0, 0x0820},
      {"565 (4,2,0) 9,8", 16, 4, 2, 0, 9, 8, 0x0820},
      {"565 (4,2,0) -7,-8", 16, 4, 2, 0, -7, -8, 0x0820},
      {"555 white", 15, 255, 255, 255, 4, 6, 0x7FFF},
      {"555 (7,7,7) 0,0", 15, 7, 7, 7, 0, 0, 0x0421},
      {"555 (7,7,7) 5,3", 15, 7, 7, 7, 5, 3, 0x0421},
      {"555 (7,7,7) 7,7", 15, 7, 7, 7, 7, 7, 0x0421},
      {"555 (7,7,7) 639,4", 15, 7, 7, 7, 639, 4, 0x0421},
      // Exact multiples of a step are never raised.
      {"565 (8,4,16)", 16, 8, 4, 16, 1, 0, 0x0822},
      {"555 (248,8,0)", 15, 248, 8, 0, 1, 1, 0x7C20},
      // Column 1 of line 0 is set in every pattern used below: 246 still
      // goes up to 254, 247 does not; green 250 goes up to 254, 251 does not.
      {"555 red 246 raised", 15, 246, 0, 0, 1, 0, 0x7C00},
      {"555 red 247 kept", 15, 247, 0, 0, 1, 0, 0x7800},
      {"565 green 250 raised", 16, 0, 250, 0, 1, 0, 0x07E0},
      {"565 green 251 kept", 16, 0, 251, 0, 1, 0, 0x07C0},
  };
  for (const Case& c : cases) {
    const uint16_t got = c.depth == 16 ? PackPixel565(c.r, c.g, c.b, c.x, c.y)
                                       : PackPixel555(c.r, c.g, c.b, c.x, c.y);
    EXPECT_EQ(c.want, got) << c.name << std::hex << ": got 0x" << got;
  }
}

// The dither restated from the pattern's point of view: over any 8 x 8 block
// a channel value is raised at exactly as many places as its level's pattern
// has bits, by exactly one step, nowhere near the top, and the other channels
// do not move.
TEST(PackPixel, DitherDensityMatchesPattern) {
  const int32_t values[] = {0,   1,   2,   3,   4,   5,   6,   7,
                            8,   13,  100, 130, 131, 199, 240, 245,
                            246, 247, 250, 251, 254, 255};
  for (int32_t c : values) {
    int32_t want5 = 0, want6 = 0;
    for (int32_t row = 0; row < 8; ++row) {
      want5 += BitCount(DitherPattern[Level5[c % 8]][row]);
      want6 += BitCount(DitherPattern[Level6[c % 4]][row]);
    }
    if (c >= 247) want5 = 0;
    if (c >= 251) want6 = 0;
    const uint8_t v = static_cast<uint8_t>(c);
    int32_t r555 = 0, g555 = 0, b555 = 0, r565 = 0, g565 = 0, b565 = 0;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        const int32_t base5 = c >> 3, base6 = c >> 2;
        const uint16_t w15 = PackPixel555(v, v, v, x, y);
        const int32_t fr = (w15 >> 10) & 31, fg = (w15 >> 5) & 31,
                      fb = w15 & 31;
        ASSERT_TRUE(fr - base5 == 0 || fr - base5 == 1) << c << " " << x << y;
        ASSERT_EQ(fr, fg) << c;  // same value, same place: same decision
        ASSERT_EQ(fr, fb) << c;
        ASSERT_EQ(0, w15 & 0x8000) << c;
        r555 += fr - base5;
        g555 += fg - base5;
        b555 += fb - base5;

        const uint16_t w16 = PackPixel565(v, v, v, x, y);
        const int32_t hr = w16 >> 11, hg = (w16 >> 5) & 63, hb = w16 & 31;
        ASSERT_TRUE(hr - base5 == 0 || hr - base5 == 1) << c;
        ASSERT_TRUE(hg - base6 == 0 || hg - base6 == 1) << c;
        ASSERT_EQ(hr, hb) << c;
        ASSERT_EQ(hr, fr) << c;  // 5-bit channels dither alike in both
        r565 += hr - base5;
        g565 += hg - base6;
        b565 += hb - base5;

        // Only the channel that is set may be raised.
        const uint16_t redOnly = PackPixel565(v, 0, 0, x, y);
        EXPECT_EQ(hr << 11, redOnly) << c;
        const uint16_t greenOnly = PackPixel565(0, v, 0, x, y);
        EXPECT_EQ(hg << 5, greenOnly) << c;
      }
    }
    EXPECT_EQ(want5, r555) << "value " << c;
    EXPECT_EQ(want5, g555) << "value " << c;
    EXPECT_EQ(want5, b555) << "value " << c;
    EXPECT_EQ(want5, r565) << "value " << c;
    EXPECT_EQ(want6, g565) << "value " << c;
    EXPECT_EQ(want5, b565) << "value " << c;
  }
}

// Where a level is raised: bit x of the pattern byte for row y, and the same
// again 8 columns or 8 lines further on.
TEST(PackPixel, DitherPlacementFollowsColumnAndLine) {
  for (int32_t c = 0; c < 8; ++c) {
    const uint8_t v = static_cast<uint8_t>(16 + c);  // dropped bits = c
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        const bool raise =
            ((DitherPattern[Level5[c]][y % 8] >> (x % 8)) & 1) != 0;
        const uint16_t want = static_cast<uint16_t>(raise ? 3 << 10 : 2 << 10);
        EXPECT_EQ(want, PackPixel555(v, 0, 0, x, y))
            << "c " << c << " x " << x << " y " << y;
        EXPECT_EQ(PackPixel555(v, 0, 0, x, y),
                  PackPixel555(v, 0, 0, x + 800, y - 8000));
      }
    }
  }
}

TEST(PackRow16, WordsAreLittleEndianAndFollowXFirst) {
  // (4,2,0) gives 0x0000 on even columns of line 0 and 0x0820 on odd ones.
  const std::vector<uint8_t> row = SolidRow(4, 4, 2, 0);
  uint8_t line[8];
  std::fill(line, line + 8, 0xEE);
  PackRow565(line, 0, 0, row.data(), 4);
  const uint8_t want0[8] = {0x00, 0x00, 0x20, 0x08, 0x00, 0x00, 0x20, 0x08};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(want0[i], line[i]) << i;

  std::fill(line, line + 8, 0xEE);
  PackRow565(line, 8, 1, row.data(), 4);  // line 8 = line 0, columns 1..4
  const uint8_t want1[8] = {0x20, 0x08, 0x00, 0x00, 0x20, 0x08, 0x00, 0x00};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(want1[i], line[i]) << i;

  // A mixed row: each word is what PackPixel gives at its column.
  const uint8_t mixed[9] = {0, 0, 255, 200, 100, 50, 3, 130, 61};
  uint8_t out15[6], out16[6];
  PackRow555(out15, 3, 5, mixed, 3);
  PackRow565(out16, 3, 5, mixed, 3);
  for (int32_t i = 0; i < 3; ++i) {
    const uint8_t b = mixed[3 * i], g = mixed[3 * i + 1], r = mixed[3 * i + 2];
    EXPECT_EQ(PackPixel555(r, g, b, 5 + i, 3), WordAt(out15, i)) << i;
    EXPECT_EQ(PackPixel565(r, g, b, 5 + i, 3), WordAt(out16, i)) << i;
  }
  EXPECT_EQ(0x7C00, WordAt(out15, 0));  // pure red, never raised (low bits 7)
  EXPECT_EQ(0xF800, WordAt(out16, 0));
}

TEST(PackRow24, ChannelOffsets) {
  const uint8_t row[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // b g r
  struct Case {
    const char* name;
    int32_t red, green, blue;
    uint8_t want[6];
  };
  const uint8_t E = 0xEE;  // untouched
  const Case cases[] = {
      {"bgr copies unchanged", 2, 1, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"rgb reverses", 0, 1, 2, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44}},
      {"all at 0: blue wins", 0, 0, 0, {0x11, E, E, 0x44, E, E}},
      {"red, green at 1: green", 1, 1, 2, {E, 0x22, 0x11, E, 0x55, 0x44}},
      {"red out of range", 3, 1, 0, {0x11, 0x22, E, 0x44, 0x55, E}},
      {"green negative", 2, -1, 0, {0x11, E, 0x33, 0x44, E, 0x66}},
      {"all out of range", 5, -7, 100, {E, E, E, E, E, E}},
  };
  for (const Case& c : cases) {
    uint8_t line[6 + 4];
    std::fill(line, line + 10, E);
    PackRow24(line, row, 2, c.red, c.green, c.blue);
    for (int32_t i = 0; i < 6; ++i)
      EXPECT_EQ(c.want[i], line[i]) << c.name << " byte " << i;
    for (int32_t i = 6; i < 10; ++i)
      EXPECT_EQ(E, line[i]) << c.name << " guard " << i;
  }
}

TEST(PackRow32, ChannelOffsetsLeaveFourthByte) {
  const uint8_t row[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  const uint8_t E = 0xEE;
  struct Case {
    const char* name;
    int32_t red, green, blue;
    uint8_t want[8];
  };
  const Case cases[] = {
      {"bgrx", 2, 1, 0, {0x11, 0x22, 0x33, E, 0x44, 0x55, 0x66, E}},
      {"rgbx", 0, 1, 2, {0x33, 0x22, 0x11, E, 0x66, 0x55, 0x44, E}},
      // Offset 3 would be the fourth byte: red is not written at all.
      {"red at 3", 3, 1, 0, {0x11, 0x22, E, E, 0x44, 0x55, E, E}},
  };
  for (const Case& c : cases) {
    uint8_t line[8 + 4];
    std::fill(line, line + 12, E);
    PackRow32(line, row, 2, c.red, c.green, c.blue);
    for (int32_t i = 0; i < 8; ++i)
      EXPECT_EQ(c.want[i], line[i]) << c.name << " byte " << i;
    for (int32_t i = 8; i < 12; ++i)
      EXPECT_EQ(E, line[i]) << c.name << " guard " << i;
  }
}

// Each mode writes exactly n * bytes-per-pixel bytes, at most 640 pixels'
// worth, and nothing at all for n <= 0, a null pointer or an unknown mode.
TEST(PackRow, WritesOnlyTheSurfaceLine) {
  const int32_t kGuard = 256;
  const uint8_t kFill = 0xA5;
  const std::vector<uint8_t> row = SolidRow(1000, 255, 255, 255);
  struct Case {
    int32_t mode, bytesPerPixel;
  };
  const Case modes[] = {{15, 2}, {16, 2}, {24, 3}, {32, 4}};
  const int32_t counts[] = {1000, 641, 640, 639, 1, 0, -1, INT32_MIN};
  for (const Case& m : modes) {
    for (int32_t n : counts) {
      const int32_t lineBytes = kSurfaceWidth * m.bytesPerPixel;
      std::vector<uint8_t> buffer(lineBytes + kGuard, kFill);
      PackRow(m.mode, buffer.data(), 0, 0, row.data(), n, 2, 1, 0);
      const int32_t written = n <= 0 ? 0 : (n > 640 ? 640 : n);
      for (int32_t i = 0; i < lineBytes + kGuard; ++i) {
        const bool inPixel = i < written * m.bytesPerPixel;
        const bool fourth = m.bytesPerPixel == 4 && (i & 3) == 3;
        // White packs to 0x7FFF in 5-5-5 (top bit clear), 0xFF elsewhere.
        const bool top555 = m.mode == 15 && (i & 1) == 1;
        const uint8_t want =
            inPixel && !fourth ? (top555 ? 0x7F : 0xFF) : kFill;
        if (buffer[i] != want) {
          ADD_FAILURE() << "mode " << m.mode << " n " << n << " byte " << i
                        << " is " << int(buffer[i]);
          break;
        }
      }
    }
  }

  std::vector<uint8_t> buffer(4 * kSurfaceWidth, kFill);
  for (int32_t mode : {0, 1, 4, 8, 14, 17, 23, 31, 33}) {
    PackRow(mode, buffer.data(), 0, 0, row.data(), 640, 2, 1, 0);
  }
  PackRow(16, buffer.data(), 0, 0, nullptr, 640, 2, 1, 0);
  PackRow(24, buffer.data(), 0, 0, nullptr, 640, 2, 1, 0);
  PackRow(16, nullptr, 0, 0, row.data(), 640, 2, 1, 0);
  PackRow(32, nullptr, 0, 0, row.data(), 640, 2, 1, 0);
  for (size_t i = 0; i < buffer.size(); ++i) {
    ASSERT_EQ(kFill, buffer[i]) << "byte " << i;
  }
}

TEST(PackRow, DispatchesByMode) {
  const uint8_t row[3] = {7, 7, 7};
  uint8_t line[4];
  PackRow(15, line, 0, 0, row, 1, 2, 1, 0);
  EXPECT_EQ(0x0421, WordAt(line, 0));
  PackRow(16, line, 0, 1, row, 1, 2, 1, 0);
  EXPECT_EQ(PackPixel565(7, 7, 7, 1, 0), WordAt(line, 0));
  const uint8_t bgr[3] = {1, 2, 3};
  PackRow(24, line, 0, 0, bgr, 1, 0, 1, 2);
  EXPECT_EQ(3, line[0]);
  EXPECT_EQ(2, line[1]);
  EXPECT_EQ(1, line[2]);
  line[3] = 0x5A;
  PackRow(32, line, 0, 0, bgr, 1, 2, 1, 0);
  EXPECT_EQ(1, line[0]);
  EXPECT_EQ(2, line[1]);
  EXPECT_EQ(3, line[2]);
  EXPECT_EQ(0x5A, line[3]);
}

TEST(ProbeDepth16, ReadsGreenBits) {
  struct Case {
    const char* name;
    uint8_t bytes[2];
    int32_t want;
  };
  const Case cases[] = {
      {"5-6-5 green 0x07E0", {0xE0, 0x07}, 16},
      {"5-5-5 green 0x03E0", {0xE0, 0x03}, 15},
      {"all bits", {0xFF, 0xFF}, 16},
      {"nothing", {0x00, 0x00}, 15},
      {"big-endian 0x07E0 is not green", {0x07, 0xE0}, 15},
      {"one green bit missing", {0xE0, 0x06}, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, ProbeDepth16(c.bytes)) << c.name;
}

TEST(ProbeChannelOffsets, ReadsProbePixels) {
  struct Case {
    const char* name;
    int32_t bytesPerPixel;
    uint8_t bytes[12];
    int32_t want[3];  // red, green, blue; starting from 7, 8, 9
  };
  const Case cases[] = {
      {"24 bgr", 3, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}, {2, 1, 0}},
      {"24 rgb", 3, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}, {0, 1, 2}},
      // Fourth bytes set: they are never examined.
      {"bgrx", 4, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}, {2, 1, 0}},
      {"32 rgbx", 4, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, {0, 1, 2}},
      {"highest nonzero byte wins", 3, {1, 1, 0, 1, 0, 1, 1, 0, 0}, {1, 2, 0}},
      {"nothing found", 3, {0}, {7, 8, 9}},
      {"32 only fourth", 4, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {7, 8, 9}},
      {"only green found", 3, {0, 0, 0, 0, 0x40, 0, 0, 0, 0}, {7, 1, 9}},
      {"2 bytes a pixel", 2, {255, 255, 255, 255, 255, 255}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    int32_t red = 7, green = 8, blue = 9;
    ProbeChannelOffsets(c.bytes, c.bytesPerPixel, &red, &green, &blue);
    EXPECT_EQ(c.want[0], red) << c.name;
    EXPECT_EQ(c.want[1], green) << c.name;
    EXPECT_EQ(c.want[2], blue) << c.name;
  }
}

// What the probe finds is what the 24-bit writer uses: the usual layout
// copies a BgrRow byte for byte.
TEST(ProbeChannelOffsets, UsualLayoutRoundTrip) {
  const uint8_t probe[9] = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};
  int32_t red = 0, green = 0, blue = 0;
  ProbeChannelOffsets(probe, 3, &red, &green, &blue);
  std::vector<uint8_t> row(3 * 50);
  for (size_t i = 0; i < row.size(); ++i)
    row[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> line(row.size(), 0);
  PackRow(24, line.data(), 0, 0, row.data(), 50, red, green, blue);
  EXPECT_EQ(row, line);
}

}  // namespace
