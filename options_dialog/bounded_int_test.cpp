// Tests of reading a bounded number from an edit's text.
#include "options_dialog/bounded_int.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "settings/settings.h"

TEST(BoundedInt, SpacingEditTable) {
  // The spacing edits read with the bounds the settings dialog passes,
  // kMaxSpacing and kMinSpacing; the expected numbers are written out, so the
  // table also holds those bounds at 256 and 2.
  struct Case {
    std::string text;
    int32_t expected;
  } const cases[] = {
      {"1", 2},
      {"2", 2},
      {"3", 3},
      {"16", 16},
      {"255", 255},
      {"256", 256},
      {"257", 256},
      {"999", 256},
      {"-5", 2},
      {"", 2},
      {"12abc", 12},
      {"  +40", 40},
      {"+", 2},
      {"-", 2},
      {"abc", 2},
      {"   ", 2},
      {"+ 5", 2},
      {"- 5", 2},
      {"+-5", 2},
      {"--5", 2},
      {"5 6", 5},
      {"007", 7},
      {"-0", 2},
      {"\t\n\v\f\r30", 30},
      {"\x82\x4F", 2},        // full-width zero in code page 932
      {"\x82\x54\x82\x54", 2},  // full-width "55"
      {"3\x82\x4F", 3},        // a half-width digit then a full-width one
      {"\xA0" "7", 2},          // 0xA0 is no white space here
      {"\x85" "7", 2},
      {"99999999999", 256},
      {"-99999999999", 2},
      {"2147483647", 256},
      {"2147483648", 256},
      {"-2147483648", 2},
      {"99999999999999999999999999999", 256},  // 29 digits
      {std::string(28, ' ') + "5", 5},
      {std::string(29, ' ') + "5", 2},       // the 5 is the 30th character
      {std::string(26, ' ') + "12345", 123},  // digits cut at 29 characters
      {std::string(27, ' ') + "+9", 9},
      {std::string(28, ' ') + "+9", 2},       // only the sign is read
      {std::string(100, '9'), 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ParseBoundedInt(c.text.c_str(), kMaxSpacing, kMinSpacing))
        << "text \"" << c.text << "\"";
  }
}

TEST(BoundedInt, OtherBounds) {
  struct Case {
    const char* text;
    int32_t max, min;
    int32_t expected;
  } const cases[] = {
      // The whole 32-bit range: out-of-range numbers clamp by their sign.
      {"2147483647", INT32_MAX, INT32_MIN, INT32_MAX},
      {"2147483648", INT32_MAX, INT32_MIN, INT32_MAX},
      {"99999999999", INT32_MAX, INT32_MIN, INT32_MAX},
      {"-2147483648", INT32_MAX, INT32_MIN, INT32_MIN},
      {"-2147483649", INT32_MAX, INT32_MIN, INT32_MIN},
      {"-99999999999", INT32_MAX, INT32_MIN, INT32_MIN},
      {"-0", INT32_MAX, INT32_MIN, 0},
      {"", INT32_MAX, INT32_MIN, INT32_MIN},
      {"x", INT32_MAX, INT32_MIN, INT32_MIN},
      // A negative range.
      {"-5", -1, -10, -5},
      {"5", -1, -10, -1},
      {"-50", -1, -10, -10},
      {"", -1, -10, -10},
      // One value.
      {"1", 5, 5, 5},
      {"9", 5, 5, 5},
      // Bounds the wrong way round: min is applied first, then max.
      {"100", 2, 256, 2},
      {"300", 2, 256, 2},
      {"1", 2, 256, 2},
      {"", 2, 256, 256},
      {"abc", 2, 256, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ParseBoundedInt(c.text, c.max, c.min))
        << "text \"" << c.text << "\" max " << c.max << " min " << c.min;
  }
}

TEST(BoundedInt, ReadsNoFurtherThanTheBuffer) {
  // A buffer of exactly 29 bytes with no terminating zero: the parser must
  // stop at its end (AddressSanitizer reports any read past it).
  std::unique_ptr<char[]> text(new char[kBoundedIntTextLength]);
  std::memset(text.get(), ' ', kBoundedIntTextLength);
  text[kBoundedIntTextLength - 2] = '4';
  text[kBoundedIntTextLength - 1] = '2';
  EXPECT_EQ(42, ParseBoundedInt(text.get(), 256, 2));
  std::memset(text.get(), '7', kBoundedIntTextLength);
  EXPECT_EQ(256, ParseBoundedInt(text.get(), 256, 2));
  std::memset(text.get(), ' ', kBoundedIntTextLength);
  EXPECT_EQ(2, ParseBoundedInt(text.get(), 256, 2));
}

TEST(BoundedInt, NullTextCountsAsEmpty) {
  EXPECT_EQ(2, ParseBoundedInt(nullptr, 256, 2));
}
