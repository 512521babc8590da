#include "host/images/image.h"

#include <gtest/gtest.h>

namespace {

Image TwoByTwo() {
  Image image;
  ResizeImage(&image, 2, 2);
  const uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 1, 2, 3, 4};
  image.bgra.assign(pixels, pixels + sizeof pixels);
  return image;
}

TEST(Image, RowsReachThePlugInAsBgrAndComeBackWithTheAlphaUntouched) {
  Image image = TwoByTwo();
  uint8_t row[6] = {};
  CopyRowToBgr(image, 0, 0, 1, row);
  const uint8_t seen[6] = {10, 20, 30, 40, 50, 60};
  EXPECT_EQ(0, memcmp(row, seen, 6));
  const uint8_t painted[6] = {200, 201, 202, 203, 204, 205};
  CopyRowFromBgr(&image, 1, 0, 1, painted);
  const uint8_t want[] = {10, 20, 30, 255, 40, 50, 60, 0, 200, 201, 202, 128, 203, 204, 205, 4};
  EXPECT_EQ(image.bgra, std::vector<uint8_t>(want, want + sizeof want));
}

TEST(Image, RowRequestsOutsideTheImageAreClipped) {
  Image image = TwoByTwo();
  const std::vector<uint8_t> before = image.bgra;
  uint8_t row[9] = {};
  memset(row, 0xAB, sizeof row);
  CopyRowFromBgr(&image, 2, 0, 1, row);   // below the last row
  CopyRowFromBgr(&image, -1, 0, 1, row);  // above the first
  CopyRowFromBgr(&image, 0, 1, 0, row);   // first after last
  EXPECT_EQ(image.bgra, before);
  CopyRowFromBgr(&image, 0, 1, 5, row);   // past the right edge: column 1 only
  EXPECT_EQ(image.bgra[4], 0xAB);
  EXPECT_EQ(image.bgra[7], 0) << "alpha kept";
  memset(row, 0, sizeof row);
  CopyRowToBgr(image, 1, -1, 0, row);      // left of the image: the buffer's first pixel stays
  EXPECT_EQ(row[0], 0);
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
  EXPECT_EQ(image.bgra, std::vector<uint8_t>(want, want + sizeof want));
  EXPECT_FALSE(HasTransparency(image));
}

}  // namespace
