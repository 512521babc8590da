/*
 * Checks row copies, clipping, compositing and the making of the alpha plane on pictures of at
 * most four pixels. Expected values are whole BGRA byte lists, so a change to a neighbouring pixel
 * or to alpha shows as well.
 */
#include "host/images/image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/image_bgra.h"

namespace {

// The four alphas, 255, 0, 128 and 4, cover opaque, fully transparent, about half and nearly
// transparent.
Image TwoByTwo() {
  return ImageFromBgra(2, 2, {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 1, 2, 3, 4});
}

TEST(Image, RowsReachThePlugInAsBgrAndComeBackWithTheAlphaUntouched) {
  Image image = TwoByTwo();
  uint8_t row[6] = {};
  CopyRowToBgr(image, 0, 0, 1, row);
  const uint8_t seen[6] = {10, 20, 30, 40, 50, 60};
  EXPECT_EQ(0, memcmp(row, seen, 6));
  const uint8_t painted[6] = {200, 201, 202, 203, 204, 205};
  CopyRowFromBgr(&image, 1, 0, 1, painted);
  // Row 0 is as it was. Row 1 has the painted colours with its old alphas, 128 and 4.
  const uint8_t want[] = {10, 20, 30, 255, 40, 50, 60, 0, 200, 201, 202, 128, 203, 204, 205, 4};
  EXPECT_EQ(BgraOf(image), std::vector<uint8_t>(want, want + sizeof want));
}

TEST(Image, RowRequestsOutsideTheImageAreClipped) {
  Image image = TwoByTwo();
  const std::vector<uint8_t> before = BgraOf(image);
  uint8_t row[9] = {};
  // 0xAB occurs nowhere in the picture, so any byte that gets through shows.
  memset(row, 0xAB, sizeof row);
  CopyRowFromBgr(&image, 2, 0, 1, row);   // below the last row
  CopyRowFromBgr(&image, -1, 0, 1, row);  // above the first
  CopyRowFromBgr(&image, 0, 1, 0, row);   // first after last
  EXPECT_EQ(BgraOf(image), before);
  // The request names five columns but the buffer holds three pixels: clipping to column 1 means
  // just the first is read.
  CopyRowFromBgr(&image, 0, 1, 5, row);   // past the right edge: column 1 only
  // Byte 4 is the blue of column 1, and byte 7 below is its alpha.
  EXPECT_EQ(BgraOf(image)[4], 0xAB);
  EXPECT_EQ(BgraOf(image)[7], 0) << "alpha kept";
  memset(row, 0, sizeof row);
  CopyRowToBgr(image, 1, -1, 0, row);      // left of the image: the buffer's first pixel stays
  EXPECT_EQ(row[0], 0);
  // Column -1 owns bytes 0 to 2 of the buffer, so column 0, whose blue is 70, starts at byte 3.
  EXPECT_EQ(row[3], 70);
}

TEST(Image, CompositeOntoRoundsAndMakesEveryPixelOpaque) {
  Image image = TwoByTwo();
  ASSERT_TRUE(HasTransparency(image));
  CompositeOnto(&image, Rgb{255, 255, 255});  // red, green, blue
  const uint8_t want[] = {10,  20,  30,  255,  // opaque: unchanged
                          255, 255, 255, 255,  // transparent: the background
                          162, 167, 172, 255,  // 128/255: (70 * 128 + 255 * 127) / 255 = 162.1
                          251, 251, 251, 255}; // 4/255: (1 * 4 + 255 * 251) / 255 = 251.0
  EXPECT_EQ(BgraOf(image), std::vector<uint8_t>(want, want + sizeof want));
  EXPECT_FALSE(HasTransparency(image));
  EXPECT_TRUE(image.alpha.empty()) << "the plane is given back";
}

TEST(Image, AnAlphaPlaneIsMadeOnlyForAPixelThatIsNotOpaque) {
  const Image opaque = ImageFromBgra(2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
  EXPECT_TRUE(opaque.alpha.empty());
  EXPECT_EQ(BgraOf(opaque), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  const Image late = ImageFromBgra(1, 2, {1, 2, 3, 255, 4, 5, 6, 7});
  EXPECT_EQ(late.alpha, (std::vector<uint8_t>{255, 7})) << "rows before the first transparent one stay opaque";
}

}  // namespace
