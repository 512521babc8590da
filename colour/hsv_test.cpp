#include "colour/hsv.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// FNV-1a over 32-bit values; the reference digests below were produced by a
// separate transcription of the conversion tables (in Python, with explicit
// truncating division) over exactly the same loops.
uint64_t Mix(uint64_t digest, int32_t v) {
  return (digest ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
}
constexpr uint64_t kDigestStart = 0xcbf29ce484222325ull;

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

// Every byte triple: hue in 0..359, saturation and value in 0..255, value the
// largest channel and saturation 0 exactly for greys; and all outputs together
// match the reference digest.
TEST(RgbToHsv, EveryColour) {
  std::vector<std::string> failures;
  int64_t failureCount = 0;
  uint64_t digest = kDigestStart;
  for (int32_t r = 0; r < 256; ++r) {
    for (int32_t g = 0; g < 256; ++g) {
      for (int32_t b = 0; b < 256; ++b) {
        int32_t h = -1, s = -1, v = -1;
        RgbToHsv(r, g, b, &h, &s, &v);
        digest = Mix(Mix(Mix(digest, h), s), v);
        const int32_t hi = std::max(r, std::max(g, b));
        const int32_t lo = std::min(r, std::min(g, b));
        const bool ok = h >= 0 && h <= 359 && s >= 0 && s <= 255 && v == hi &&
                        ((s == 0) == (hi == lo));
        if (!ok) {
          if (failures.size() < 20) {
            failures.push_back("(" + std::to_string(r) + "," +
                               std::to_string(g) + "," + std::to_string(b) +
                               ") -> (" + std::to_string(h) + "," +
                               std::to_string(s) + "," + std::to_string(v) +
                               ")");
          }
          ++failureCount;
        }
      }
    }
  }
  EXPECT_EQ(0, failureCount);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(0x34cd9db5b29fd1fcull, digest);
}

// Every hue with every saturation and value: channels in 0..255, the largest
// channel equal to value, and all outputs together match the reference digest.
TEST(HsvToRgb, EveryHueSaturationValue) {
  std::vector<std::string> failures;
  int64_t failureCount = 0;
  uint64_t digest = kDigestStart;
  for (int32_t h = 0; h <= 360; ++h) {
    for (int32_t s = 0; s <= 255; ++s) {
      for (int32_t v = 0; v <= 255; ++v) {
        int32_t r = -1, g = -1, b = -1;
        HsvToRgb(h, s, v, &r, &g, &b);
        digest = Mix(Mix(Mix(digest, r), g), b);
        const bool ok = r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 &&
                        b <= 255 && std::max(r, std::max(g, b)) == v;
        if (!ok) {
          if (failures.size() < 20) {
            failures.push_back("(" + std::to_string(h) + "," +
                               std::to_string(s) + "," + std::to_string(v) +
                               ") -> (" + std::to_string(r) + "," +
                               std::to_string(g) + "," + std::to_string(b) +
                               ")");
          }
          ++failureCount;
        }
      }
    }
  }
  EXPECT_EQ(0, failureCount);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(0xf6843b1bf9e6edecull, digest);
}

}  // namespace
