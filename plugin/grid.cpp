#include "plugin/grid.h"

#include <cstdint>

void PaintGridRow(uint8_t* row, int32_t width, int32_t y, const FilterSettings& s) {
  const uint8_t blue = static_cast<uint8_t>(s.blue);
  const uint8_t green = static_cast<uint8_t>(s.green);
  const uint8_t red = static_cast<uint8_t>(s.red);
  for (int32_t x = 0; x < width; ++x) {
    if (!IsGridPixel(x, y, s)) continue;
    uint8_t* pixel = row + 3 * static_cast<size_t>(x);
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
  }
}

int RowBufferSize(int32_t width, size_t* size) {
  *size = 0;
  if (width < 0) return 0;
  const int64_t bytes = 3 * static_cast<int64_t>(width) + 100;
  if (bytes > INT32_MAX) return 0;
  *size = static_cast<size_t>(bytes);
  return 1;
}
