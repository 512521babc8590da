// The host's picture to and from one interleaved run of 4-byte blue, green,
// red, alpha pixels, the form in which tests most easily write and compare
// whole pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "host/images/image.h"

// The alpha plane is made only when some pixel is not opaque.
inline Image ImageFromBgra(int32_t width, int32_t height, const std::vector<uint8_t>& bgra) {
  Image image;
  ResizeImage(&image, width, height);
  for (int32_t y = 0; y < height; ++y) RowFromBgra(&image, y, &bgra[4 * static_cast<size_t>(y) * width]);
  return image;
}

inline std::vector<uint8_t> BgraOf(const Image& image) {
  std::vector<uint8_t> bgra(4 * image.Pixels());
  for (int32_t y = 0; y < image.height; ++y) RowToBgra(image, y, &bgra[4 * static_cast<size_t>(y) * image.width]);
  return bgra;
}

// One pixel, making the alpha plane when `alpha` is the first that is not 255.
inline void PutPixel(Image* image, int32_t x, int32_t y, uint8_t blue, uint8_t green, uint8_t red,
                     uint8_t alpha = 255) {
  const size_t at = static_cast<size_t>(y) * image->width + x;
  uint8_t* p = &image->bgr[3 * at];
  p[0] = blue, p[1] = green, p[2] = red;
  if (alpha != 255) AddAlphaPlane(image);
  if (!image->alpha.empty()) image->alpha[at] = alpha;
}
