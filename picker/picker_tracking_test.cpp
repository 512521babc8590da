// Tests of the colour picker's pointer tracking arithmetic and steps.
#include "picker/picker_tracking.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "picker/picker_geometry.h"

namespace {

const int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -65536, -256, -2, -1, 0,
                             1,         2,             3,      80,   255,  256,
                             65536,     INT32_MAX - 1, INT32_MAX};

void ExpectColour(const PickerColour& expected, const PickerColour& actual,
                  const char* what) {
  EXPECT_EQ(expected.red, actual.red) << what;
  EXPECT_EQ(expected.green, actual.green) << what;
  EXPECT_EQ(expected.blue, actual.blue) << what;
  EXPECT_EQ(expected.hue, actual.hue) << what;
  EXPECT_EQ(expected.saturation, actual.saturation) << what;
  EXPECT_EQ(expected.value, actual.value) << what;
}

}  // namespace

TEST(PickerPrimaryButton, FollowsTheSwapSetting) {
  // GetAsyncKeyState's codes: 0x01 the physical left button, 0x02 the right.
  struct Case {
    const char* who;
    bool swapped;
    int32_t key;
  } const cases[] = {
      {"buttons as shipped: the left one presses", false, 0x01},
      {"buttons swapped for the left hand: the right one presses", true, 0x02},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, PrimaryButtonKey(c.swapped)) << c.who;
}

TEST(PickerTrackHue, ByDirectionFromTheCentre) {
  struct Case {
    const char* where;
    int32_t dx, dy, hue;
  } const cases[] = {
      {"centre", 0, 0, 180},        {"right", 5, 0, 180},
      {"left", -5, 0, 360},         {"far left", -100000, 0, 360},
      {"above", 0, -5, 90},         {"below", 0, 5, 270},
      {"below right", 7, 7, 225},   {"above left", -7, -7, 45},
      {"above right", 7, -7, 135},  {"below left", -7, 7, 315},
      // atan2(1, -40) = 178.57 degrees: 180 - trunc(-178.57) = 358
      {"just below left", -40, 1, 358},
      // atan2(-1, -40) = -178.57: 180 - trunc(178.57) = 2
      {"just above left", -40, -1, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hue, TrackHue(c.dx, c.dy)) << c.where;
}

TEST(PickerTrackHue, AgreesWithTheDiscWithinOneDegree) {
  // The disc truncates a + 180, the tracking 180 + trunc(a); they differ by
  // at most one for negative angles.
  const int32_t r = 40;
  for (int32_t dy = -r + 1; dy < r; ++dy) {
    for (int32_t dx = -r + 1; dx < r; ++dx) {
      int32_t hue, saturation;
      bool inside;
      DiscPixel(dx + r, dy + r, r, &hue, &saturation, &inside);
      if (!inside) continue;
      ASSERT_LE(std::abs(TrackHue(dx, dy) - hue), 1) << dx << "," << dy;
      // The tracking truncates the distance first, so it may read a few
      // units lower, never higher.
      const int32_t s = TrackSaturation(dx, dy, r);
      ASSERT_LE(s, saturation) << dx << "," << dy;
      ASSERT_GE(s, saturation - 255 / r - 1) << dx << "," << dy;
    }
  }
}

TEST(PickerTrackSaturation, Table) {
  struct Case {
    int32_t dx, dy, r, saturation;
  } const cases[] = {
      {0, 0, 40, 0},       {1, 0, 40, 6},        {0, -20, 40, 127},
      {39, 0, 40, 248},
      // sqrt(27 * 27 + 28 * 28) = 38.9: 38 * 255 / 40 = 242
      {27, 28, 40, 242},
      // Just inside the rim of the larger discs the formula reaches 254, which
      // stays 254: only the rim itself and beyond are full.
      {254, 0, 255, 254},  {0, -255, 256, 254},  {-509, 0, 511, 254},
      {40, 0, 40, 255},    {0, 40, 40, 255},     {-40, 0, 40, 255},
      {-100, 0, 40, 255},  {3, 4, 5, 255},       {3, 4, 6, 212},
      {1, 1, 1, 255},      {0, 0, 1, 0},
      // A disc of no radius: the rim is on the centre.
      {0, 0, 0, 255},      {5, 5, 0, 255},       {0, 0, -3, 255},
      {INT32_MIN, INT32_MIN, 1, 255},  {INT32_MAX, INT32_MIN, INT32_MAX, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.saturation, TrackSaturation(c.dx, c.dy, c.r))
        << c.dx << "," << c.dy << " r " << c.r;
  }
}

TEST(PickerTrackSaturation, FullFromTheRimOutwardsOnly) {
  // Radii up to 600 along all four axes: the last pixel inside the rim stays
  // below 255 (254 for every radius of 255 or more), the rim pixel is 255.
  for (int32_t r = 1; r <= 600; ++r) {
    for (const int32_t sign : {1, -1}) {
      const int32_t inside = sign * (r - 1);
      const int32_t rim = sign * r;
      ASSERT_LT(TrackSaturation(inside, 0, r), 255) << "r " << r << " dx " << inside;
      ASSERT_LT(TrackSaturation(0, inside, r), 255) << "r " << r << " dy " << inside;
      ASSERT_EQ(255, TrackSaturation(rim, 0, r)) << "r " << r << " dx " << rim;
      ASSERT_EQ(255, TrackSaturation(0, rim, r)) << "r " << r << " dy " << rim;
    }
    if (r >= 255) ASSERT_EQ(254, TrackSaturation(r - 1, 0, r)) << "r " << r;
  }
}

TEST(PickerTrackValue, EndsAndClamping) {
  for (int32_t h : {81, 50, 3, 2}) {
    EXPECT_EQ(255, TrackValue(0, h)) << h;
    EXPECT_EQ(0, TrackValue(h - 1, h)) << h;
    EXPECT_EQ(255, TrackValue(-1, h)) << h;
    EXPECT_EQ(255, TrackValue(-100000, h)) << h;
    EXPECT_EQ(255, TrackValue(INT32_MIN, h)) << h;
    EXPECT_EQ(0, TrackValue(h, h)) << h;
    EXPECT_EQ(0, TrackValue(INT32_MAX, h)) << h;
    for (int32_t y = 1; y < h; ++y) ASSERT_LE(TrackValue(y, h), TrackValue(y - 1, h));
  }
  // (50 - 25 - 1) * 255 / 49
  EXPECT_EQ(124, TrackValue(25, 50));
  // One line: as painted, white on it and above, black below.
  EXPECT_EQ(255, TrackValue(0, 1));
  EXPECT_EQ(255, TrackValue(-4, 1));
  EXPECT_EQ(0, TrackValue(1, 1));
  EXPECT_EQ(255, TrackValue(0, 0));
  EXPECT_EQ(0, TrackValue(3, -7));
}

TEST(PickerTrackChannel, EndsAndClamping) {
  for (int32_t w : {90, 60, 3, 2}) {
    EXPECT_EQ(0, TrackChannel(0, w)) << w;
    EXPECT_EQ(255, TrackChannel(w - 1, w)) << w;
    EXPECT_EQ(0, TrackChannel(-1, w)) << w;
    EXPECT_EQ(0, TrackChannel(INT32_MIN, w)) << w;
    EXPECT_EQ(255, TrackChannel(w, w)) << w;
    EXPECT_EQ(255, TrackChannel(INT32_MAX, w)) << w;
  }
  // (30 * 255) / 59
  EXPECT_EQ(129, TrackChannel(30, 60));
  EXPECT_EQ(0, TrackChannel(0, 1));
  EXPECT_EQ(255, TrackChannel(1, 1));
  EXPECT_EQ(0, TrackChannel(0, 0));
}

TEST(PickerWheelStep, FirstPressOnTheDisc) {
  // All zero, as at load: the press sets value 255.
  struct Case {
    const char* where;
    int32_t dx, dy;
    PickerColour colour;
  } const cases[] = {
      {"centre: white", 0, 0, {255, 255, 255, 180, 0, 255}},
      {"right rim", 40, 0, {0, 255, 250, 180, 255, 255}},
      {"left of the centre, at the rim: pure red", -40, 0, {255, 0, 0, 360, 255, 255}},
      {"far beyond the left rim", -5000, 0, {255, 0, 0, 360, 255, 255}},
      // hue 90, saturation 20 * 255 / 40 = 127
      {"half way up", 0, -20, {195, 255, 128, 90, 127, 255}},
  };
  for (const Case& c : cases) {
    PickerColour colour = {0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(WheelStep(&colour, c.dx, c.dy, 40)) << c.where;
    ExpectColour(c.colour, colour, c.where);
  }
}

TEST(PickerWheelStep, KeepsANonzeroValueAndReportsChanges) {
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  SetPickerHsv(&colour, 0, 0, 100);
  ASSERT_TRUE(WheelStep(&colour, -40, 0, 40));
  ExpectColour({100, 0, 0, 360, 255, 100}, colour, "value 100 kept");
  // The same place again changes nothing.
  EXPECT_FALSE(WheelStep(&colour, -40, 0, 40));
  ExpectColour({100, 0, 0, 360, 255, 100}, colour, "unchanged");
  // Further out on the same line: saturation is already 255.
  EXPECT_FALSE(WheelStep(&colour, -400, 0, 40));
  EXPECT_TRUE(WheelStep(&colour, 40, 0, 40));
  EXPECT_EQ(180, colour.hue);
}

TEST(PickerValueStep, DragsValueAndSkipsWhenUnchanged) {
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  SetPickerHsv(&colour, 0, 255, 255);
  const int32_t h = 81;
  EXPECT_FALSE(ValueStep(&colour, 0, h)) << "top line: 255 already";
  EXPECT_FALSE(ValueStep(&colour, -30, h)) << "above the bar: clamped to 255";
  EXPECT_TRUE(ValueStep(&colour, h - 1, h));
  ExpectColour({0, 0, 0, 0, 255, 0}, colour, "bottom line: black, hue kept");
  EXPECT_FALSE(ValueStep(&colour, h + 30, h)) << "below the bar: clamped to 0";
  // (81 - 40 - 1) * 255 / 80 = 127
  EXPECT_TRUE(ValueStep(&colour, 40, h));
  ExpectColour({127, 0, 0, 0, 255, 127}, colour, "middle");
}

TEST(PickerChannelStep, RedToZero) {
  // A black reached through the value bar keeps hue and saturation when the
  // red bar is dragged to its left end: red is 0 already, so nothing happens.
  PickerColour black = {0, 0, 0, 0, 0, 0};
  SetPickerHsv(&black, 200, 100, 0);
  ASSERT_EQ(0, black.red);
  const PickerColour before = black;
  EXPECT_FALSE(ChannelStep(&black, kChannelRed, 0, 90));
  EXPECT_FALSE(ChannelStep(&black, kChannelRed, -50, 90));
  ExpectColour(before, black, "black kept its hue and saturation");

  // From a nonzero red with green and blue 0, the left end gives black and
  // hue, saturation and value 0.
  PickerColour red = {0, 0, 0, 0, 0, 0};
  SetPickerHsv(&red, 0, 255, 255);
  EXPECT_TRUE(ChannelStep(&red, kChannelRed, 0, 90));
  ExpectColour({0, 0, 0, 0, 0, 0}, red, "red dragged to 0");
}

TEST(PickerChannelStep, EachBarSetsItsChannelAndConverts) {
  PickerColour colour = {0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(ChannelStep(&colour, kChannelGreen, 89, 90));
  ExpectColour({0, 255, 0, 119, 255, 255}, colour, "pure green");
  EXPECT_FALSE(ChannelStep(&colour, kChannelGreen, 500, 90));
  EXPECT_TRUE(ChannelStep(&colour, kChannelBlue, 89, 90));
  // RgbToHsv(0, 255, 255): k 2, hb (255 - 0) * 43 / 255 + 85 = 128, hue 180
  ExpectColour({0, 255, 255, 180, 255, 255}, colour, "cyan");
  EXPECT_TRUE(ChannelStep(&colour, kChannelRed, 89, 90));
  ExpectColour({255, 255, 255, 0, 0, 255}, colour, "white");
  // Not a channel: nothing changes.
  EXPECT_FALSE(ChannelStep(&colour, 3, 0, 90));
  EXPECT_FALSE(ChannelStep(&colour, -1, 0, 90));
  ExpectColour({255, 255, 255, 0, 0, 255}, colour, "unchanged");
}

// Every tracking function over extreme arguments: the results stay in range
// and, under UBSan, no arithmetic overflows.
TEST(PickerTrackingExtremes, EveryFunctionStaysInRange) {
  for (int32_t a : kExtremes) {
    for (int32_t b : kExtremes) {
      const int32_t hue = TrackHue(a, b);
      ASSERT_GE(hue, 0);
      ASSERT_LE(hue, 360);
      ASSERT_GE(TrackValue(a, b), 0);
      ASSERT_LE(TrackValue(a, b), 255);
      ASSERT_GE(TrackChannel(a, b), 0);
      ASSERT_LE(TrackChannel(a, b), 255);
      for (int32_t r : kExtremes) {
        const int32_t s = TrackSaturation(a, b, r);
        ASSERT_GE(s, 0);
        ASSERT_LE(s, 255);

        PickerColour colour = {12, 34, 56, 78, 90, 0};
        WheelStep(&colour, a, b, r);
        ASSERT_EQ(255, colour.value);
        ASSERT_GE(colour.hue, 0);
        ASSERT_LE(colour.hue, 360);
        ValueStep(&colour, a, r);
        ASSERT_GE(colour.value, 0);
        ASSERT_LE(colour.value, 255);
        for (int32_t channel : {kChannelRed, kChannelGreen, kChannelBlue, a}) {
          ChannelStep(&colour, channel, b, r);
          ASSERT_GE(colour.red, 0);
          ASSERT_LE(colour.red, 255);
          ASSERT_GE(colour.green, 0);
          ASSERT_LE(colour.green, 255);
          ASSERT_GE(colour.blue, 0);
          ASSERT_LE(colour.blue, 255);
        }
      }
    }
  }
}
