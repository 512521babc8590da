// Tests of the window-centring arithmetic.
#include "dialog_common/centre_window.h"

#include <gtest/gtest.h>

// First row: x = (1280 + 0 - 100) / 2 = 590 and y = (1024 + 0 - 50) / 2 = 487. The next two rows
// shift the same window and expect the same origin, since only its size counts.
TEST(CentreWindow, OriginTable) {
  struct Case {
    const char* what;
    int32_t screenWidth, screenHeight, left, top, right, bottom;
    int32_t x, y;
  } const cases[] = {
      {"100x50 on 1280x1024", 1280, 1024, 0, 0, 100, 50, 590, 487},
      {"same window elsewhere", 1280, 1024, 300, 200, 400, 250, 590, 487},
      {"negative left and top", 1280, 1024, -50, -20, 50, 30, 590, 487},
      {"odd sizes", 1280, 1024, 0, 0, 101, 51, 589, 486},
      {"odd screen", 1279, 1023, 0, 0, 100, 50, 589, 486},
      // (1280 - 1301) / 2 = -21 / 2, truncated toward zero: -10, not -11.
      {"wider and taller than the screen", 1280, 1024, 0, 0, 1301, 1027, -10, -1},
      {"exactly the screen", 1280, 1024, 0, 0, 1280, 1024, 0, 0},
      {"empty window", 640, 480, 10, 10, 10, 10, 320, 240},
      // The 32-bit sum of screen and left would overflow; the result fits.
      {"large coordinates", 2000000000, 2000000000, 2000000000, 2000000000,
       2100000000, 2100000000, 950000000, 950000000},
      {"beyond the range, clamped", INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN,
       INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so an output left unwritten fails the comparison.
    int32_t x = 12345, y = 12345;
    CentredOrigin(c.screenWidth, c.screenHeight, c.left, c.top, c.right,
                  c.bottom, &x, &y);
    // EXPECT, unlike ASSERT, lets the later rows run after a mismatch; the row's name says which
    // one failed.
    EXPECT_EQ(c.x, x) << c.what;
    EXPECT_EQ(c.y, y) << c.what;
  }
}
