/*
 * Checks PackGdiColour against literal results, including channels outside 0..255: 0x1234, -1 and
 * 0x100 keep 0x34, 0xFF and 0x00, which pack to 0x00FF34.
 */
#include "colour/gdi_colour.h"

#include <gtest/gtest.h>

namespace {

TEST(GdiColour, PacksTheLowByteOfEachChannel) {
  const struct {
    int32_t red, green, blue;
    uint32_t packed;
  } cases[] = {
      {0, 0, 0, 0x000000},
      {255, 255, 255, 0xFFFFFF},
      {255, 128, 0, 0x0080FF},
      {0x1234, -1, 0x100, 0x00FF34},
      {INT32_MIN, INT32_MAX, -256, 0x00FF00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackGdiColour(c.red, c.green, c.blue), c.packed) << c.red << ", " << c.green << ", " << c.blue;
  }
}

}  // namespace
