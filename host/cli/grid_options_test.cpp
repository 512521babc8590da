/*
 * Runs both parsers over tables of accepted and refused texts, checking the returned bool, the
 * parsed value on success and that a refusal leaves a message. Each row starts with a new result
 * and an empty error, so no row can pass on what an earlier one left behind. The wording of a
 * message is checked only in the separate range test.
 */
#include "host/cli/grid_options.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseCellSize, ReadsOneOrTwoSpacingsWithinTheDialogsRange) {
  // The zeros in refused rows are fillers and are not compared. The literal with the × bytes is
  // split in two because a \x escape takes in every hexadecimal digit that follows, and would
  // swallow the "256".
  const struct {
    const char* text;
    bool ok;
    int32_t width, height;
  } cases[] = {
      {"16", true, 16, 16},       {"10x20", true, 10, 20},    {"10X20", true, 10, 20},  {"2\xC3\x97" "256", true, 2, 256},
      {"2", true, 2, 2},          {"256", true, 256, 256},    {"1", false, 0, 0},       {"257", false, 0, 0},
      {"0x16", false, 0, 0},      {"16x", false, 0, 0},       {"x16", false, 0, 0},     {"-4", false, 0, 0},
      {"16x16x16", false, 0, 0},  {"", false, 0, 0},          {" 16", false, 0, 0},     {"99999999999", false, 0, 0},
      {"abc", false, 0, 0},
      // Nine digits at the most: ten would not fit the arithmetic (4294967312
      // is 16 more than 2^32), and leading zeros do not make room.
      {"000000016", true, 16, 16}, {"0000000016", false, 0, 0}, {"4294967312", false, 0, 0},
      {"16x0000000016", false, 0, 0}, {"4294967312x16", false, 0, 0},
  };
  for (const auto& c : cases) {
    CellSize cell{};
    std::string error;
    // EXPECT rather than ASSERT lets the remaining rows run after a failure. The quotes make an
    // empty text or a leading space visible in the output.
    EXPECT_EQ(ParseCellSize(c.text, &cell, &error), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(cell.width, c.width) << c.text;
      EXPECT_EQ(cell.height, c.height) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

// The width is valid and the height is not, so this also shows that the second part is checked and
// named.
TEST(ParseCellSize, NamesTheRangeWhenASpacingIsOutsideIt) {
  CellSize cell{};
  std::string error;
  // If the size were accepted there would be no message to examine, so the test stops here.
  ASSERT_FALSE(ParseCellSize("16x300", &cell, &error));
  EXPECT_NE(error.find("300"), std::string::npos) << error;
  // Ties the test to the present limits: changing kMinSpacing or kMaxSpacing means changing this
  // text and the boundary rows 1, 2, 256 and 257 above.
  EXPECT_NE(error.find("2 to 256"), std::string::npos) << error;
}

TEST(ParseColour, ReadsEveryFormTheHelpNames) {
  // Refused rows carry an empty colour that is not compared. "#F80" expects 136 for green where
  // "#FF8000" expects 128, because a short digit is doubled, not padded with zero.
  const struct {
    const char* text;
    bool ok;
    Rgb colour;
  } cases[] = {
      {"#FF8000", true, {255, 128, 0}},
      {"#ff8000", true, {255, 128, 0}},
      {"#F80", true, {255, 136, 0}},
      {"#f80", true, {255, 136, 0}},
      {"#000", true, {0, 0, 0}},
      {"#fFf", true, {255, 255, 255}},
      {"255,128,0", true, {255, 128, 0}},
      {"0,0,0", true, {0, 0, 0}},
      {"000000255,0,0", true, {255, 0, 0}},
      {"white", true, {255, 255, 255}},
      {"WHITE", true, {255, 255, 255}},
      {"black", true, {0, 0, 0}},
      // CSS's names and values, which are not X11's for gray, green, maroon
      // and purple; the first and the last of the alphabet.
      {"red", true, {255, 0, 0}},
      {"Teal", true, {0, 128, 128}},
      {"RebeccaPurple", true, {102, 51, 153}},
      {"gray", true, {128, 128, 128}},
      {"grey", true, {128, 128, 128}},
      {"green", true, {0, 128, 0}},
      {"maroon", true, {128, 0, 0}},
      {"purple", true, {128, 0, 128}},
      {"DarkSlateGrey", true, {47, 79, 79}},
      {"darkslategray", true, {47, 79, 79}},
      {"lightgoldenrodyellow", true, {250, 250, 210}},
      {"aliceblue", true, {240, 248, 255}},
      {"yellowgreen", true, {154, 205, 50}},
      {"#FF800", false, {}},
      {"#FF80", false, {}},
      {"#GG0000", false, {}},
      {"#12G", false, {}},
      {"#", false, {}},
      {"FF8000", false, {}},
      {"F80", false, {}},
      {"256,0,0", false, {}},
      {"1,2", false, {}},
      {"1,,2", false, {}},
      {"-1,0,0", false, {}},
      {"1,2,3,", false, {}},
      {"0000000255,0,0", false, {}},
      {"0,4294967296,0", false, {}},
      {"reddish", false, {}},
      {"transparent", false, {}},
      {"light blue", false, {}},
      {" red", false, {}},
      {"red ", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    // No row expects 1, 2, 3, so a parser that returned true without storing a colour would fail
    // even for black.
    Rgb colour{1, 2, 3};
    std::string error;
    EXPECT_EQ(ParseColour(c.text, &colour, &error), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      // The channels are turned into int for printing, as a uint8_t would be streamed as a
      // character.
      EXPECT_TRUE(colour == c.colour) << c.text << ": " << int{colour.red} << "," << int{colour.green} << ","
                                      << int{colour.blue};
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
