#include "colour/hsv.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int32_t r, g, b;
};
struct Hsv {
  int32_t h, s, v;
};

::testing::AssertionResult SameRgb(const Rgb& want, const Rgb& got) {
  if (want.r == got.r && want.g == got.g && want.b == got.b)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << want.r << ", " << want.g << ", " << want.b
         << ") got (" << got.r << ", " << got.g << ", " << got.b << ")";
}

::testing::AssertionResult SameHsv(const Hsv& want, const Hsv& got) {
  if (want.h == got.h && want.s == got.s && want.v == got.v)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << want.h << ", " << want.s << ", " << want.v
         << ") got (" << got.h << ", " << got.s << ", " << got.v << ")";
}

Rgb ToRgb(const Hsv& in) {
  Rgb out{-1, -1, -1};
  HsvToRgb(in.h, in.s, in.v, &out.r, &out.g, &out.b);
  return out;
}

Hsv ToHsv(const Rgb& in) {
  Hsv out{-1, -1, -1};
  RgbToHsv(in.r, in.g, in.b, &out.h, &out.s, &out.v);
  return out;
}

TEST(HsvToRgb, KnownValues) {
  struct Case {
    const char* name;
    Hsv in;
    Rgb want;
  };
  const Case cases[] = {
      {"red", {0, 255, 255}, {255, 0, 0}},
      {"green", {120, 255, 255}, {0, 255, 0}},
      {"blue", {240, 255, 255}, {0, 0, 255}},
      {"hue 60", {60, 255, 255}, {255, 250, 0}},
      {"hue 180", {180, 255, 255}, {0, 255, 250}},
      {"magenta", {300, 255, 255}, {255, 0, 255}},
      {"hue 359", {359, 255, 255}, {255, 0, 0}},
      {"hue 360", {360, 255, 255}, {255, 0, 0}},
      {"orange-ish", {30, 128, 200}, {200, 149, 99}},
      {"saturation 1", {200, 1, 255}, {254, 255, 255}},
      {"grey hue 0", {0, 0, 77}, {77, 77, 77}},
      {"grey hue 123", {123, 0, 77}, {77, 77, 77}},
      {"grey hue 360", {360, 0, 77}, {77, 77, 77}},
      {"black", {200, 255, 0}, {0, 0, 0}},
      // One hue inside each falling sector (hue byte 63, 149, 234).
      {"hue 90", {90, 255, 255}, {134, 255, 0}},
      {"hue 210", {210, 255, 255}, {0, 128, 255}},
      {"hue 330", {330, 255, 255}, {255, 0, 128}},
      // Either side of each sector boundary (hue bytes 43|44, 84|85,
      // 128|129, 169|170, 213|214).
      {"hue 61 (43)", {61, 255, 255}, {255, 255, 0}},
      {"hue 62 (44)", {62, 255, 255}, {249, 255, 0}},
      {"hue 119 (84)", {119, 255, 255}, {7, 255, 0}},
      {"hue 181 (128)", {181, 255, 255}, {0, 255, 255}},
      {"hue 182 (129)", {182, 255, 255}, {0, 249, 255}},
      {"hue 239 (169)", {239, 255, 255}, {0, 7, 255}},
      {"hue 301 (213)", {301, 255, 255}, {255, 0, 255}},
      {"hue 302 (214)", {302, 255, 255}, {255, 0, 249}},
      // Partial saturation where each sector's rounding constant decides the
      // result (the scaled step is one above a multiple of its divisor).
      {"rounding sector 0", {50, 150, 100}, {100, 90, 41}},
      {"rounding sector 1", {114, 150, 100}, {49, 100, 41}},
      {"rounding sector 2", {170, 150, 100}, {41, 100, 90}},
      {"rounding sector 3", {233, 150, 100}, {41, 49, 100}},
      {"rounding sector 4", {290, 150, 100}, {90, 41, 100}},
      {"rounding sector 5", {353, 150, 100}, {100, 41, 49}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameRgb(c.want, ToRgb(c.in)))
        << c.name << ": HsvToRgb(" << c.in.h << ", " << c.in.s << ", "
        << c.in.v << ")";
  }
}

TEST(RgbToHsv, KnownValues) {
  struct Case {
    const char* name;
    Rgb in;
    Hsv want;
  };
  const Case cases[] = {
      {"red", {255, 0, 0}, {0, 255, 255}},
      {"green", {0, 255, 0}, {119, 255, 255}},
      {"blue", {0, 0, 255}, {239, 255, 255}},
      {"magenta", {255, 0, 255}, {299, 255, 255}},
      {"grey", {128, 128, 128}, {0, 0, 128}},
      {"black", {0, 0, 0}, {0, 0, 0}},
      {"white", {255, 255, 255}, {0, 0, 255}},
      {"brown", {200, 100, 50}, {19, 191, 200}},
      {"navy-ish", {10, 20, 30}, {209, 170, 30}},
      {"orange", {255, 128, 0}, {29, 255, 255}},
      // Green above red above blue, and red above blue above green: negative
      // numerators that must truncate toward zero (flooring gives 88 / 328).
      {"chartreuse", {128, 255, 0}, {90, 255, 255}},
      {"olive-green", {100, 150, 50}, {90, 170, 150}},
      {"rose", {255, 0, 128}, {329, 255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameHsv(c.want, ToHsv(c.in)))
        << c.name << ": RgbToHsv(" << c.in.r << ", " << c.in.g << ", "
        << c.in.b << ")";
  }
}

TEST(HsvRoundTrip, KnownDrift) {
  struct Case {
    Rgb in;
    Rgb want;
  };
  const Case cases[] = {
      {{0, 255, 0}, {7, 255, 0}},
      {{200, 100, 50}, {200, 96, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameRgb(c.want, ToRgb(ToHsv(c.in))))
        << "(" << c.in.r << ", " << c.in.g << ", " << c.in.b << ")";
  }
}

// --- An independent reference ----------------------------------------------
//
// The two conversions written out again from their definitions, in another
// shape than colour/hsv.cpp: HsvToRgb as a table of six sectors, each naming
// which channel holds the value, which the smallest level and which one ramps,
// with every rounded-up quotient spelled as a ceiling; RgbToHsv by the order of
// the three channels rather than by a code of comparison bits, with the
// truncation toward zero spelled out. A mistake would have to be made twice,
// in two different ways, to go unseen.

int32_t CeilDiv(int32_t n, int32_t d) { return (n + d - 1) / d; }  // n >= 0, d > 0

int32_t TowardZero(int32_t n, int32_t d) { return n < 0 ? -(-n / d) : n / d; }  // d > 0

enum Role { kValue, kSmallest, kRamp };

struct Sector {
  int32_t lastByte;     // the sector holds hue bytes up to this one
  Role red, green, blue;
  int32_t from;         // the ramp is (hb - from) * c / 43 rising, or
  bool rising;          // (from - hb) * c / 42 falling, rounded up
};

// Red -> yellow -> green -> cyan -> blue -> magenta -> red.
constexpr Sector kSectors[6] = {
    {43, kValue, kRamp, kSmallest, 0, true},     {84, kRamp, kValue, kSmallest, 85, false},
    {128, kSmallest, kValue, kRamp, 85, true},   {169, kSmallest, kRamp, kValue, 170, false},
    {213, kRamp, kSmallest, kValue, 170, true},  {255, kValue, kSmallest, kRamp, 255, false},
};

// The reference conversions take and give their numbers as the conversions
// under test do.
void ReferenceHsvToRgb(int32_t hue, int32_t saturation, int32_t value, int32_t* red, int32_t* green,
                       int32_t* blue) {
  if (saturation == 0) {
    *red = *green = *blue = value;
    return;
  }
  const int32_t hb = hue * 255 / 359;
  const int32_t chroma = CeilDiv(saturation * value, 255);
  const int32_t smallest = value - chroma;
  const Sector* sector = kSectors;
  while (hb > sector->lastByte) ++sector;
  const int32_t ramp = sector->rising ? smallest + CeilDiv((hb - sector->from) * chroma, 43)
                                      : smallest + CeilDiv((sector->from - hb) * chroma, 42);
  const int32_t levels[3] = {value, smallest, ramp};  // by Role
  *red = levels[sector->red];
  *green = levels[sector->green];
  *blue = levels[sector->blue];
}

void ReferenceRgbToHsv(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* saturation, int32_t* value) {
  int32_t hb = 0;
  int32_t top = r, bottom = r;  // the largest and smallest channel
  if (r == g && g == b) {
    // grey: hue and saturation 0
  } else if (r >= g && g >= b) {  // red first, blue last
    top = r, bottom = b, hb = TowardZero((g - b) * 43, r - b);
  } else if (g > r && r > b) {  // green, red, blue
    top = g, bottom = b, hb = 85 + TowardZero((b - r) * 42, g - b);
  } else if (g >= b && b >= r) {  // green first, red last
    top = g, bottom = r, hb = 85 + TowardZero((b - r) * 43, g - r);
  } else if (b > g && g > r) {  // blue, green, red
    top = b, bottom = r, hb = 170 + TowardZero((r - g) * 42, b - r);
  } else if (b >= r && r >= g) {  // blue first, green last
    top = b, bottom = g, hb = 170 + TowardZero((r - g) * 43, b - g);
  } else {  // red, blue, green
    top = r, bottom = g, hb = 255 + TowardZero((g - b) * 42, r - g);
  }
  *hue = hb * 359 / 255;
  *saturation = top == bottom ? 0 : (top - bottom) * 255 / top;
  *value = top;
}

// --- Every input of both conversions ----------------------------------------

using Conversion = void (*)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);

int32_t Largest(int32_t a, int32_t b, int32_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
int32_t Smallest(int32_t a, int32_t b, int32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
bool InByte(int32_t v) { return v >= 0 && v <= 255; }

// What every result must be, whatever the reference says: channels in 0..255
// with the largest equal to value; hue 0..359, value the largest channel and
// saturation 0 exactly for greys.
bool RgbInRangeWithValueOnTop(const int32_t hsv[3], const int32_t rgb[3]) {
  return InByte(rgb[0]) && InByte(rgb[1]) && InByte(rgb[2]) && Largest(rgb[0], rgb[1], rgb[2]) == hsv[2];
}
bool HsvInRangeWithValueOnTop(const int32_t rgb[3], const int32_t hsv[3]) {
  const int32_t hi = Largest(rgb[0], rgb[1], rgb[2]);
  const int32_t lo = Smallest(rgb[0], rgb[1], rgb[2]);
  return hsv[0] >= 0 && hsv[0] <= 359 && InByte(hsv[1]) && hsv[2] == hi && ((hsv[1] == 0) == (hi == lo));
}

struct Sweep {
  const char* name;
  const char* inputs;  // the three inputs' names, for messages
  const char* outputs;
  int32_t last[3];  // each input runs from 0 to this
  Conversion convert;
  Conversion reference;
  bool (*holds)(const int32_t in[3], const int32_t out[3]);
};

void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.name; }

const Sweep kSweeps[] = {
    {"HsvToRgb", "hsv", "rgb", {360, 255, 255}, HsvToRgb, ReferenceHsvToRgb, RgbInRangeWithValueOnTop},
    {"RgbToHsv", "rgb", "hsv", {255, 255, 255}, RgbToHsv, ReferenceRgbToHsv, HsvInRangeWithValueOnTop},
};

std::string Show(const char* names, const int32_t t[3]) {
  return std::string(names) + " (" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " +
         std::to_string(t[2]) + ")";
}

class EveryInput : public ::testing::TestWithParam<Sweep> {};

// Every input of the conversion's domain gives exactly the reference's result
// and keeps the ranges; the first few differences are listed with their
// inputs, so that a failure names the colours it concerns.
TEST_P(EveryInput, MatchesTheReference) {
  const Sweep& sweep = GetParam();
  std::vector<std::string> failures;
  int64_t failureCount = 0;
  int32_t in[3];
  for (in[0] = 0; in[0] <= sweep.last[0]; ++in[0]) {
    for (in[1] = 0; in[1] <= sweep.last[1]; ++in[1]) {
      for (in[2] = 0; in[2] <= sweep.last[2]; ++in[2]) {
        int32_t got[3] = {-1, -1, -1};
        int32_t want[3] = {-2, -2, -2};
        sweep.convert(in[0], in[1], in[2], &got[0], &got[1], &got[2]);
        sweep.reference(in[0], in[1], in[2], &want[0], &want[1], &want[2]);
        const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
        if (same && sweep.holds(in, got)) continue;
        if (++failureCount <= 20) {
          failures.push_back(Show(sweep.inputs, in) + " gave " + Show(sweep.outputs, got) +
                             (same ? ", out of range" : ", the reference " + Show(sweep.outputs, want)));
        }
      }
    }
  }
  EXPECT_EQ(0, failureCount) << sweep.name;
  for (const std::string& f : failures) ADD_FAILURE() << sweep.name << ": " << f;
}

INSTANTIATE_TEST_SUITE_P(ColourSweeps, EveryInput, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
