/*
 * Zeroes the colour and alpha of the given blocks of an image, row by row, once the image has been
 * given an alpha plane.
 */
#include "host/images/unset_pixels.h"

#include <algorithm>
#include <cstring>

void ClearUnsetPixels(const std::vector<PixelBlock>& blocks, Image* image) {
  if (blocks.empty()) return;
  AddAlphaPlane(image);
  const uint32_t width = static_cast<uint32_t>(image->width), height = static_cast<uint32_t>(image->height);
  for (const PixelBlock& block : blocks) {
    // Columns with end exclusive: a block wholly right of the picture clips to first == end.
    const uint32_t first = std::min(block.first, width), end = std::min(block.end, width);
    for (uint32_t row = block.top; row < std::min(block.bottom, height) && first < end; ++row) {
      const size_t at = static_cast<size_t>(row) * width + first;
      memset(&image->bgr[3 * at], 0, 3 * static_cast<size_t>(end - first));
      memset(&image->alpha[at], 0, end - first);
    }
  }
}
