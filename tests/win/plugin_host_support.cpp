/*
 * Plays the host around one filter call: it makes the picture, passes the callbacks to the entry,
 * then recomputes each expected pixel from the same background function, so no untouched copy is
 * needed.
 */
#include "plugin_host_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugin/grid.h"

int32_t RunFilterProc(FilterProcEntry proc, int32_t width, int32_t height, RowCallback reader, RowCallback writer,
                      const char* directory) {
  const TestImageRecord record = {{width, height}, {-1, -1, -1, -1}};
  // The entry takes the addresses of the callback pointers, writer first; both have one type, so a
  // swap would still compile.
  return proc(nullptr, &record.info, &writer, &reader, directory);
}

std::vector<std::vector<uint8_t>> HostPicture(int32_t width, int32_t height, HostBackground background) {
  std::vector<std::vector<uint8_t>> image(height, std::vector<uint8_t>(3 * static_cast<size_t>(width)));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Green of pixel x = 2 lands at byte 3 * 2 + 1 = 7.
      for (int c = 0; c < 3; ++c) image[y][3 * x + c] = background(x, y, c);
    }
  }
  return image;
}

void ExpectGridOver(const std::vector<std::vector<uint8_t>>& image, const FilterSettings& s,
                    HostBackground background) {
  for (int32_t y = 0; y < static_cast<int32_t>(image.size()); ++y) {
    const int32_t width = static_cast<int32_t>(image[y].size() / 3);
    for (int32_t x = 0; x < width; ++x) {
      const bool grid = IsGridPixel(x, y, s);
      const uint8_t expected[3] = {grid ? static_cast<uint8_t>(s.blue) : background(x, y, 0),
                                   grid ? static_cast<uint8_t>(s.green) : background(x, y, 1),
                                   grid ? static_cast<uint8_t>(s.red) : background(x, y, 2)};
      // A failed ASSERT returns from this function only, so the calling test carries on.
      ASSERT_EQ(0, memcmp(&image[y][3 * x], expected, 3))
          << "pixel (" << x << ", " << y << ") " << (grid ? "should carry the line colour" : "should be the host's")
          << "; spacings " << s.cellWidth << " x " << s.cellHeight << ", dotted " << s.dotted;
    }
  }
}
