/*
 * Checks which pixels the grid painter changes, the bytes it writes, and the arithmetic around it.
 * The shape tests build black settings with Grid, run them through PaintedPixels, which paints one
 * row at a time, and compare the resulting map with a rule in x and y. The colour tests call
 * PaintGridRow on a single row and read its bytes. Parity at huge coordinates, the choice of path
 * and the buffer size are tested by direct calls, with no image. The tests share no mutable state,
 * so their order does not matter.
 */
#include "plugin/grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace {

// Must differ from the blue byte of the colour being painted, or painted pixels would count as
// untouched; Grid paints with 0.
constexpr uint8_t kBackground = 0x5A;

// Paints a width × height image filled with kBackground and returns, for each
// pixel, whether it changed.
std::vector<std::vector<bool>> PaintedPixels(int32_t width, int32_t height, const FilterSettings& s) {
  std::vector<std::vector<bool>> painted(height, std::vector<bool>(width));
  // The 100 bytes past the pixels match the slack RowBufferSize adds, and here they show up any
  // write beyond the row.
  std::vector<uint8_t> row(3 * static_cast<size_t>(width) + 100);
  for (int32_t y = 0; y < height; ++y) {
    // Refilled for every row, since paint left from the row before would be counted again.
    std::fill(row.begin(), row.end(), kBackground);
    PaintGridRow(row.data(), width, y, s);
    for (int32_t x = 0; x < width; ++x) painted[y][x] = row[3 * x] != kBackground;
    for (size_t i = 3 * static_cast<size_t>(width); i < row.size(); ++i) {
      EXPECT_EQ(row[i], kBackground) << "byte " << i << " past the row was written";
    }
  }
  return painted;
}

// Field order is red, green, blue, column spacing, row spacing, dotted.
FilterSettings Grid(int32_t w, int32_t h, int32_t dotted) { return {0, 0, 0, w, h, dotted}; }

TEST(Grid, SolidSixteenOnThirtyThree) {
  const auto painted = PaintedPixels(33, 33, Grid(16, 16, 0));
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 33; ++x) {
      const bool line = x == 0 || x == 16 || x == 32 || y == 0 || y == 16 || y == 32;
      EXPECT_EQ(painted[y][x], line) << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(Grid, DottedSixteenOnThirtyThree) {
  const auto painted = PaintedPixels(33, 33, Grid(16, 16, 1));
  // A dotted line keeps the pixels whose x + y is odd, so the crossing at (16, 16), sum 32, stays
  // bare while (16, 1), sum 17, is painted.
  for (int x = 0; x < 33; ++x) EXPECT_EQ(painted[0][x], x % 2 == 1) << "row 0, x " << x;
  for (int y = 0; y < 33; ++y) EXPECT_EQ(painted[y][0], y % 2 == 1) << "column 0, y " << y;
  EXPECT_FALSE(painted[0][0]);
  EXPECT_FALSE(painted[16][16]);
  EXPECT_TRUE(painted[1][16]);
  EXPECT_FALSE(painted[5][5]) << "inside a cell";
}

TEST(Grid, DottedTwoByTwoPaintsMixedParity) {
  // A pixel with an odd x + y has one even coordinate and so lies on a line, which makes the
  // result a full checkerboard.
  const auto painted = PaintedPixels(9, 7, Grid(2, 2, 1));
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(painted[y][x], (x % 2) != (y % 2)) << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(Grid, WritesColourAsBlueGreenRed) {
  std::vector<uint8_t> row(3 * 4 + 100, 0x11);
  PaintGridRow(row.data(), 4, 0, FilterSettings{255, 128, 0, 16, 16, 0});
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(row[3 * x + 0], 0x00);
    EXPECT_EQ(row[3 * x + 1], 0x80);
    EXPECT_EQ(row[3 * x + 2], 0xFF);
  }
}

TEST(Grid, UsesOnlyTheLowByteOfEachColourField) {
  std::vector<uint8_t> row(3 + 100, 0x11);
  // Red 0x1234 gives 0x34 in the last byte, green -1 gives 0xFF, and blue 0x100 gives 0x00.
  PaintGridRow(row.data(), 1, 0, FilterSettings{0x1234, -1, 0x100, 16, 16, 0});
  EXPECT_EQ(row[0], 0x00);
  EXPECT_EQ(row[1], 0xFF);
  EXPECT_EQ(row[2], 0x34);
}

// Spacings that the dialog never writes but a file may hold.
struct SpacingCase {
  const char* name;
  FilterSettings settings;
  FilterSettings same;  // draws exactly what this one draws
};

TEST(Grid, NegativeAndOddSpacingsFromAFile) {
  // INT32_MIN has no positive counterpart in 32 bits; like INT32_MAX, it must leave only index 0
  // as a line within 20 pixels.
  const SpacingCase cases[] = {
      {"negative spacings", Grid(-3, -4, 0), Grid(3, 4, 0)},
      {"negative dotted", Grid(-3, -4, 1), Grid(3, 4, 1)},
      {"any nonzero dotted", Grid(5, 6, 7), Grid(5, 6, 1)},
      {"negative dotted value", Grid(5, 6, -1), Grid(5, 6, 1)},
      {"spacing -1 is every line", Grid(-1, 9, 0), Grid(1, 9, 0)},
      {"most negative spacing", Grid(INT32_MIN, INT32_MIN, 0), Grid(0, 0, 0)},
      {"largest spacing", Grid(INT32_MAX, INT32_MAX, 0), Grid(0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaintedPixels(20, 20, c.settings), PaintedPixels(20, 20, c.same)) << c.name;
  }
}

TEST(Grid, ZeroSpacingPaintsOnlyIndexZero) {
  const auto painted = PaintedPixels(12, 10, Grid(0, 0, 0));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(painted[y][x], x == 0 || y == 0) << x << ", " << y;
  }
  const auto columnsOnly = PaintedPixels(12, 10, Grid(5, 0, 0));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(columnsOnly[y][x], x % 5 == 0 || y == 0) << x << ", " << y;
  }
}

TEST(Grid, ParityDoesNotOverflowAtTheLargestCoordinates) {
  const FilterSettings s = Grid(1, 1, 1);
  // Spacing 1 puts every pixel on a line, so parity alone decides. Adding these coordinates as
  // signed 32-bit values would overflow.
  EXPECT_FALSE(IsGridPixel(INT32_MAX, INT32_MAX, s));
  EXPECT_TRUE(IsGridPixel(INT32_MAX - 1, INT32_MAX, s));
}

// The environment variable forces the baseline only when it is exactly "1";
// otherwise the widest available path is taken.
TEST(Grid, ChoosesTheWidestPathUnlessTheBaselineIsForced) {
  struct Case {
    const char* variable;
    int avx2Available;
    GridPath path;
  } const cases[] = {
      {nullptr, 1, GridPath::kAvx2}, {nullptr, 0, GridPath::kSse2}, {"1", 1, GridPath::kSse2},
      {"1", 0, GridPath::kSse2},     {"0", 1, GridPath::kAvx2},     {"", 1, GridPath::kAvx2},
      {"11", 1, GridPath::kAvx2},
  };
  for (const auto& c : cases) {
    // A null variable is printed as "unset" because streaming a null char pointer is undefined.
    EXPECT_EQ(ChooseGridPath(c.variable, c.avx2Available), c.path)
        << "variable " << (c.variable ? c.variable : "unset") << ", AVX2 " << c.avx2Available;
  }
}

TEST(Grid, RowBufferSize) {
  struct Case {
    int32_t width;
    int ok;
    size_t size;
  } const cases[] = {
      {0, 1, 100},
      {1, 1, 103},
      {1920, 1, 5860},
      {715827849, 1, 2147483647},  // the largest that fits in 32 signed bits
      {715827850, 0, 0},
      {INT32_MAX, 0, 0},
      {-1, 0, 0},
      {INT32_MIN, 0, 0},
  };
  for (const auto& c : cases) {
    // A nonzero start value proves that a refused width stores 0 and does not just leave the size
    // alone.
    size_t size = 12345;
    EXPECT_EQ(RowBufferSize(c.width, &size), c.ok) << "width " << c.width;
    EXPECT_EQ(size, c.size) << "width " << c.width;
  }
}

}  // namespace
