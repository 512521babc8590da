// Tests of the colour picker's painting arithmetic.
#include "picker/picker_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "colour/hsv.h"

namespace {

// Disc heights: the picker's template at common dialog base units, an even
// one, small ones that nearly or fully degenerate, and a large one.
const int32_t kDiscHeights[] = {81, 80, 50, 20, 3, 2, 1, 0, 401};

// A rendered row with guard bytes after the 3 * width bytes that belong to
// it, so that a write past the end shows up as a changed guard.
struct GuardedRow {
  explicit GuardedRow(int32_t width)
      : width(width), bytes(static_cast<size_t>(width > 0 ? width : 0) * 3 + 8, 0x5A) {}
  uint8_t* data() { return bytes.data(); }
  int32_t Blue(int32_t x) const { return bytes[3 * x]; }
  int32_t Green(int32_t x) const { return bytes[3 * x + 1]; }
  int32_t Red(int32_t x) const { return bytes[3 * x + 2]; }
  bool GuardIntact() const {
    for (size_t i = bytes.size() - 8; i < bytes.size(); ++i)
      if (bytes[i] != 0x5A) return false;
    return true;
  }
  int32_t width;
  std::vector<uint8_t> bytes;
};

struct DiscSample {
  int32_t hue;
  int32_t saturation;
  bool inside;
};

DiscSample Sample(int32_t x, int32_t y, int32_t r) {
  DiscSample s;
  DiscPixel(x, y, r, &s.hue, &s.saturation, &s.inside);
  return s;
}

}  // namespace

TEST(PickerDisc, HueByDirectionFromTheCentre) {
  // Screen y grows downward, so "above" is dy < 0.
  struct Case {
    const char* where;
    int32_t dx, dy;
    int32_t hue;
  } const cases[] = {
      {"right", 1, 0, 180},       {"right, near rim", 39, 0, 180},
      {"left", -1, 0, 360},       {"left, near rim", -39, 0, 360},
      {"above", 0, -1, 90},       {"above, near rim", 0, -39, 90},
      {"below", 0, 1, 270},       {"below, near rim", 0, 39, 270},
      {"below right", 10, 10, 225}, {"above left", -10, -10, 45},
      {"centre", 0, 0, 180},
  };
  const int32_t r = 40;
  for (const Case& c : cases) {
    const DiscSample s = Sample(r + c.dx, r + c.dy, r);
    EXPECT_TRUE(s.inside) << c.where;
    EXPECT_EQ(c.hue, s.hue) << c.where;
  }
}

TEST(PickerDisc, SaturationGrowsFromZeroAtTheCentre) {
  const int32_t r = 40;
  EXPECT_EQ(0, Sample(r, r, r).saturation);
  // trunc(d * 255 / 40)
  EXPECT_EQ(6, Sample(r + 1, r, r).saturation);
  EXPECT_EQ(127, Sample(r, r - 20, r).saturation);
  EXPECT_EQ(248, Sample(r + 39, r, r).saturation);
  // (24, 31): d2 = 1537, sqrt 39.20..., trunc(249.9...) = 249
  EXPECT_EQ(249, Sample(r + 24, r + 31, r).saturation);
}

TEST(PickerDisc, InsideIsStrictlyWithinTheRadiusAndNeverFullySaturated) {
  for (int32_t h : kDiscHeights) {
    const int32_t r = h / 2;
    int32_t maxSaturation = -1;
    for (int32_t y = -2; y < h + 2; ++y) {
      for (int32_t x = -2; x < 2 * r + 4; ++x) {
        const DiscSample s = Sample(x, y, r);
        const int64_t dx = x - r, dy = y - r;
        const bool within = dx * dx + dy * dy < int64_t{r} * r;
        ASSERT_EQ(within, s.inside) << "h " << h << " at " << x << "," << y;
        if (!s.inside) {
          EXPECT_EQ(0, s.hue);
          EXPECT_EQ(0, s.saturation);
          continue;
        }
        ASSERT_GE(s.hue, 0);
        ASSERT_LE(s.hue, 360);
        ASSERT_GE(s.saturation, 0);
        ASSERT_LT(s.saturation, 255) << "h " << h << " at " << x << "," << y;
        // Within one unit of 255 * d / r, computed independently.
        const double expected = std::sqrt(double(dx * dx + dy * dy)) * 255.0 / r;
        EXPECT_NEAR(expected, s.saturation, 1.0);
        if (s.saturation > maxSaturation) maxSaturation = s.saturation;
      }
    }
    if (r == 0) {
      EXPECT_EQ(-1, maxSaturation) << "h " << h << ": no disc at all";
    } else if (r == 1) {
      EXPECT_EQ(0, maxSaturation) << "only the centre pixel is inside";
    } else if (r >= 20) {
      // The last pixels inside the rim come close to full saturation.
      EXPECT_GE(maxSaturation, 240) << "h " << h;
    }
  }
  // r = 40: the largest d2 below 1600 that is a sum of two squares is 1597,
  // sqrt(1597) * 255 / 40 = 254.76.
  int32_t maxSaturation = 0;
  for (int32_t y = 0; y < 81; ++y)
    for (int32_t x = 0; x < 81; ++x) {
      const DiscSample s = Sample(x, y, 40);
      if (s.inside && s.saturation > maxSaturation) maxSaturation = s.saturation;
    }
  EXPECT_EQ(254, maxSaturation);
}

TEST(PickerDisc, RenderedRowMatchesHandComputedColours) {
  // The template's disc: 81 high, r = 40; 90 wide, so columns 80..89 lie
  // beyond the disc.
  const int32_t width = 90, h = 81;
  GuardedRow centre(width);
  RenderDiscRow(centre.data(), width, 40, h);
  // Centre: saturation 0, white.
  EXPECT_EQ(255, centre.Red(40));
  EXPECT_EQ(255, centre.Green(40));
  EXPECT_EQ(255, centre.Blue(40));
  // x 79: hue 180, saturation 248 -> hb 127, c 248, m 7, blue 7 + 10458 / 43.
  EXPECT_EQ(7, centre.Red(79));
  EXPECT_EQ(255, centre.Green(79));
  EXPECT_EQ(250, centre.Blue(79));
  // x 0 lies on the rim (d2 == r2): outside.
  for (int32_t x : {0, 80, 81, 89}) {
    EXPECT_EQ(kDiscOutsideGrey, centre.Red(x)) << x;
    EXPECT_EQ(kDiscOutsideGrey, centre.Green(x)) << x;
    EXPECT_EQ(kDiscOutsideGrey, centre.Blue(x)) << x;
  }
  EXPECT_TRUE(centre.GuardIntact());

  // 20 above the centre: hue 90, saturation 127 -> hb 63, c 127, m 128,
  // red 128 + 2835 / 42 = 195.
  GuardedRow upper(width);
  RenderDiscRow(upper.data(), width, 20, h);
  EXPECT_EQ(195, upper.Red(40));
  EXPECT_EQ(255, upper.Green(40));
  EXPECT_EQ(128, upper.Blue(40));
  EXPECT_TRUE(upper.GuardIntact());
}

TEST(PickerDisc, EveryPixelAgreesWithThePredicate) {
  for (int32_t h : kDiscHeights) {
    const int32_t r = h / 2;
    const int32_t width = 2 * r + 7;
    for (int32_t y = 0; y < h; ++y) {
      GuardedRow row(width);
      RenderDiscRow(row.data(), width, y, h);
      ASSERT_TRUE(row.GuardIntact()) << "h " << h << " y " << y;
      for (int32_t x = 0; x < width; ++x) {
        const DiscSample s = Sample(x, y, r);
        int32_t red = kDiscOutsideGrey, green = kDiscOutsideGrey,
                blue = kDiscOutsideGrey;
        if (s.inside) HsvToRgb(s.hue, s.saturation, 255, &red, &green, &blue);
        ASSERT_EQ(red, row.Red(x)) << "h " << h << " at " << x << "," << y;
        ASSERT_EQ(green, row.Green(x)) << "h " << h << " at " << x << "," << y;
        ASSERT_EQ(blue, row.Blue(x)) << "h " << h << " at " << x << "," << y;
        if (x >= 2 * r) {
          ASSERT_FALSE(s.inside) << "column beyond 2r, h " << h << " x " << x;
        }
      }
    }
  }
}

TEST(PickerDisc, NoDiscWhenTheRadiusIsZero) {
  for (int32_t h : {0, 1, -1, -5}) {
    GuardedRow row(6);
    RenderDiscRow(row.data(), 6, 0, h);
    for (int32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(kDiscOutsideGrey, row.Red(x)) << "h " << h;
      EXPECT_EQ(kDiscOutsideGrey, row.Green(x)) << "h " << h;
      EXPECT_EQ(kDiscOutsideGrey, row.Blue(x)) << "h " << h;
    }
    EXPECT_TRUE(row.GuardIntact());
  }
  GuardedRow empty(0);
  RenderDiscRow(empty.data(), 0, 0, 81);
  RenderDiscRow(empty.data(), -3, 0, 81);
  EXPECT_TRUE(empty.GuardIntact());
}

TEST(PickerValueBar, WhiteAtTheTopBlackAtTheBottom) {
  for (int32_t h : {2, 3, 50, 81, 256, 1000}) {
    EXPECT_EQ(255, ValueBarGrey(0, h)) << h;
    EXPECT_EQ(0, ValueBarGrey(h - 1, h)) << h;
    for (int32_t y = 1; y < h; ++y) {
      ASSERT_LE(ValueBarGrey(y, h), ValueBarGrey(y - 1, h)) << h << " " << y;
    }
    // Lines outside the bar give the clamped ends.
    EXPECT_EQ(255, ValueBarGrey(-1, h));
    EXPECT_EQ(255, ValueBarGrey(-100000, h));
    EXPECT_EQ(0, ValueBarGrey(h, h));
    EXPECT_EQ(0, ValueBarGrey(h + 100000, h));
  }
  // 255 - (25 * 255) / 49 = 255 - 130
  EXPECT_EQ(125, ValueBarGrey(25, 50));
  // h 3: the middle line is 255 - 255 / 2 = 128
  EXPECT_EQ(128, ValueBarGrey(1, 3));
}

TEST(PickerValueBar, OneLineOrNoneIsWhite) {
  for (int32_t h : {1, 0, -1, INT32_MIN}) {
    EXPECT_EQ(255, ValueBarGrey(0, h)) << h;
    EXPECT_EQ(255, ValueBarGrey(-7, h)) << h;
    EXPECT_EQ(0, ValueBarGrey(1, h)) << h;
  }
}

TEST(PickerValueBar, RowIsOneGreyAcrossItsWidth) {
  const int32_t width = 15, h = 50;
  for (int32_t y : {0, 10, 25, 49}) {
    GuardedRow row(width);
    RenderValueBarRow(row.data(), width, y, h);
    const int32_t grey = ValueBarGrey(y, h);
    for (int32_t x = 0; x < width; ++x) {
      ASSERT_EQ(grey, row.Red(x));
      ASSERT_EQ(grey, row.Green(x));
      ASSERT_EQ(grey, row.Blue(x));
    }
    EXPECT_TRUE(row.GuardIntact());
  }
  GuardedRow empty(0);
  RenderValueBarRow(empty.data(), 0, 0, h);
  RenderValueBarRow(empty.data(), -1, 0, h);
  EXPECT_TRUE(empty.GuardIntact());
}

TEST(PickerChannelBar, BlackAtTheLeftPureChannelAtTheRight) {
  for (int32_t w : {2, 3, 90, 91, 256, 1000}) {
    EXPECT_EQ(0, ChannelBarLevel(0, w)) << w;
    EXPECT_EQ(255, ChannelBarLevel(w - 1, w)) << w;
    for (int32_t x = 1; x < w; ++x) {
      ASSERT_GE(ChannelBarLevel(x, w), ChannelBarLevel(x - 1, w));
    }
    EXPECT_EQ(0, ChannelBarLevel(-1, w));
    EXPECT_EQ(255, ChannelBarLevel(w, w));
  }
  // (30 * 255) / 89
  EXPECT_EQ(85, ChannelBarLevel(30, 90));
  EXPECT_EQ(127, ChannelBarLevel(1, 3));
}

TEST(PickerChannelBar, OneColumnOrNone) {
  for (int32_t w : {1, 0, -1, INT32_MIN}) {
    EXPECT_EQ(0, ChannelBarLevel(0, w)) << w;
    EXPECT_EQ(0, ChannelBarLevel(-3, w)) << w;
    EXPECT_EQ(255, ChannelBarLevel(1, w)) << w;
  }
}

TEST(PickerChannelBar, LevelGoesIntoTheChosenChannelOnly) {
  const int32_t width = 90;
  struct Case {
    int32_t channel;
    size_t levelByte;  // byte of the pixel that holds the level, or 3: none
  } const cases[] = {
      {kChannelRed, 2}, {kChannelGreen, 1}, {kChannelBlue, 0}, {3, 3}, {-1, 3}};
  for (const Case& c : cases) {
    GuardedRow row(width);
    RenderChannelBarRow(row.data(), width, c.channel);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t level = ChannelBarLevel(x, width);
      for (size_t b = 0; b < 3; ++b) {
        ASSERT_EQ(b == c.levelByte ? level : 0, row.bytes[3 * x + b])
            << "channel " << c.channel << " x " << x << " byte " << b;
      }
    }
    EXPECT_TRUE(row.GuardIntact());
  }
  GuardedRow single(1);
  RenderChannelBarRow(single.data(), 1, kChannelRed);
  EXPECT_EQ(0, single.Red(0));
  EXPECT_TRUE(single.GuardIntact());
  GuardedRow empty(0);
  RenderChannelBarRow(empty.data(), 0, kChannelGreen);
  RenderChannelBarRow(empty.data(), INT32_MIN, kChannelGreen);
  EXPECT_TRUE(empty.GuardIntact());
}

TEST(PickerMarkers, AllZeroColour) {
  for (int32_t h : {81, 80, 50, 3, 2}) {
    int32_t cx = -1, cy = -1;
    WheelCursorCentre(0, 0, h, &cx, &cy);
    EXPECT_EQ(h / 2, cx) << h;
    EXPECT_EQ(h / 2, cy) << h;
    // One line below the bar's last line.
    EXPECT_EQ(h, ValueCursorY(0, h));
    EXPECT_EQ(0, ChannelCursorX(0, h));
  }
}

TEST(PickerMarkers, FullLevelsSitAtTheFarEnd) {
  for (int32_t n : {81, 50, 90, 2, 1}) {
    EXPECT_EQ(0, ValueCursorY(255, n)) << n;
    EXPECT_EQ(n - 1, ChannelCursorX(255, n)) << n;
  }
  // Every level maps into the bar, in order.
  for (int32_t level = 1; level <= 255; ++level) {
    ASSERT_LE(ValueCursorY(level, 50), ValueCursorY(level - 1, 50));
    ASSERT_GE(ChannelCursorX(level, 90), ChannelCursorX(level - 1, 90));
    ASSERT_LE(ChannelCursorX(level, 90), 89);
  }
  // 50 - (128 * 50) / 255 = 50 - 25; (89 * 128) / 255 = 44
  EXPECT_EQ(25, ValueCursorY(128, 50));
  EXPECT_EQ(44, ChannelCursorX(128, 90));
}

TEST(PickerMarkers, WheelCursorFollowsHueAndSaturation) {
  struct Case {
    int32_t hue, saturation;
    int32_t cx, cy;
  } const cases[] = {
      {180, 255, 80, 40},  // right of the centre, on the rim
      {90, 255, 40, 0},    // above
      {270, 255, 40, 80},  // below: cos is a hair above 0
      {360, 255, 0, 40},   // left: sin(pi) is a hair above 0
      // sin(-pi) is a hair below 0: trunc(40 - 1e-14) = 39
      {0, 255, 0, 39},
      {180, 128, 60, 40},  // trunc(128 * 40 / 255.0 + 40) = trunc(60.07)
      {200, 0, 40, 40},    // no saturation: the centre whatever the hue
  };
  for (const Case& c : cases) {
    int32_t cx = -1, cy = -1;
    WheelCursorCentre(c.hue, c.saturation, 81, &cx, &cy);
    EXPECT_EQ(c.cx, cx) << "hue " << c.hue << " saturation " << c.saturation;
    EXPECT_EQ(c.cy, cy) << "hue " << c.hue << " saturation " << c.saturation;
  }
}

TEST(PickerMarkers, WheelCursorLandsOnTheDiscPixelOfItsColour) {
  // The cross of a colour picked from a disc pixel lies at most a pixel or
  // two from it, and on the disc's pixel of about that hue.
  const int32_t h = 81, r = 40;
  for (int32_t y = 0; y < h; y += 3) {
    for (int32_t x = 0; x < h; x += 3) {
      const DiscSample s = Sample(x, y, r);
      if (!s.inside) continue;
      int32_t cx, cy;
      WheelCursorCentre(s.hue, s.saturation, h, &cx, &cy);
      EXPECT_LE(std::abs(cx - x), 2) << x << "," << y;
      EXPECT_LE(std::abs(cy - y), 2) << x << "," << y;
    }
  }
}

TEST(PickerLabels, FormatsByControlOrder) {
  struct Case {
    PickerColour colour;
    const char* texts[kPickerLabelCount];
  } const cases[] = {
      {{0, 0, 0, 0, 0, 0}, {"H:  0", "S:  0", "V:  0", "R:  0", "G:  0", "B:  0"}},
      {{128, 0, 0, 0, 0, 0}, {"H:  0", "S:  0", "V:  0", "R: 50", "G:  0", "B:  0"}},
      {{0, 0, 0, 5, 0, 0}, {"H:  5", "S:  0", "V:  0", "R:  0", "G:  0", "B:  0"}},
      {{255, 0, 0, 360, 255, 255},
       {"H:360", "S:100", "V:100", "R:100", "G:  0", "B:  0"}},
      // 3 * 100 / 255 = 1, 2 * 100 / 255 = 0, 254 * 100 / 255 = 99
      {{3, 2, 254, 119, 1, 3}, {"H:119", "S:  0", "V:  1", "R:  1", "G:  0", "B: 99"}},
      {{0, 0, 0, INT32_MIN, INT32_MAX, INT32_MIN},
       {"H:-2147483648", "S:842150449", "V:-842150450", "R:  0", "G:  0", "B:  0"}},
  };
  for (const Case& c : cases) {
    char labels[kPickerLabelCount][kPickerLabelSize];
    std::memset(labels, 'x', sizeof labels);
    FormatPickerLabels(c.colour, labels);
    for (int32_t i = 0; i < kPickerLabelCount; ++i) {
      EXPECT_EQ(std::string(c.texts[i]), std::string(labels[i])) << "label " << i;
    }
  }
}

// Every painting function over extreme arguments: results stay in range, rows
// stay within their bytes and, under UBSan, no arithmetic overflows.
TEST(PickerGeometryExtremes, EveryFunctionStaysInRange) {
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -65536, -256, -2, -1, 0,
                              1,         2,             3,      80,   255,  256,
                              65536,     INT32_MAX - 1, INT32_MAX};
  for (int32_t a : extremes) {
    for (int32_t b : extremes) {
      ASSERT_GE(ValueBarGrey(a, b), 0);
      ASSERT_LE(ValueBarGrey(a, b), 255);
      ASSERT_GE(ChannelBarLevel(a, b), 0);
      ASSERT_LE(ChannelBarLevel(a, b), 255);
      ValueCursorY(a, b);
      ChannelCursorX(a, b);
      for (int32_t c : extremes) {
        const DiscSample s = Sample(a, b, c);
        if (s.inside) {
          ASSERT_GT(c, 0);
          ASSERT_GE(s.hue, 0);
          ASSERT_LE(s.hue, 360);
          ASSERT_GE(s.saturation, 0);
          ASSERT_LE(s.saturation, 254);
        }
        int32_t cx, cy;
        WheelCursorCentre(a, b, c, &cx, &cy);
      }
      GuardedRow row(4);
      RenderDiscRow(row.data(), 4, a, b);
      RenderValueBarRow(row.data(), 4, a, b);
      RenderChannelBarRow(row.data(), 4, a);
      ASSERT_TRUE(row.GuardIntact());
      char labels[kPickerLabelCount][kPickerLabelSize];
      FormatPickerLabels({a, b, a, b, a, b}, labels);
      for (int32_t i = 0; i < kPickerLabelCount; ++i) {
        ASSERT_LT(std::strlen(labels[i]), size_t{kPickerLabelSize});
        ASSERT_EQ(':', labels[i][1]);
      }
    }
  }
  // A disc far larger than any control: the rim's last pixels stay below 255.
  const int32_t r = INT32_MAX / 2;
  const DiscSample nearRim = Sample(2 * r - 1, r, r);
  ASSERT_TRUE(nearRim.inside);
  EXPECT_EQ(180, nearRim.hue);
  EXPECT_EQ(254, nearRim.saturation);
  // r = 2^30 and (dx, dy) = (1073741762, 364889): d2 = r * r - 11 is inside,
  // but in a double it rounds to r * r, and the plain formula would give 255.
  const int32_t big = 1 << 30;
  const DiscSample roundsUp = Sample(big + 1073741762, big + 364889, big);
  ASSERT_TRUE(roundsUp.inside);
  EXPECT_EQ(254, roundsUp.saturation);
  // Markers of huge discs clamp instead of overflowing.
  int32_t cx, cy;
  WheelCursorCentre(180, INT32_MAX, INT32_MAX, &cx, &cy);
  EXPECT_EQ(INT32_MAX, cx);
  WheelCursorCentre(360, INT32_MAX, INT32_MAX, &cx, &cy);
  EXPECT_EQ(INT32_MIN, cx);
  EXPECT_EQ(INT32_MIN, ValueCursorY(INT32_MAX, INT32_MAX));
  EXPECT_EQ(INT32_MAX, ValueCursorY(INT32_MIN, INT32_MAX));
  EXPECT_EQ(INT32_MAX, ChannelCursorX(INT32_MAX, INT32_MAX));
  EXPECT_EQ(INT32_MIN, ChannelCursorX(INT32_MIN, INT32_MAX));
}
