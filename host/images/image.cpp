#include "host/images/image.h"

#include <cstring>

namespace {

// The pixels of row `row`, columns first..last clipped to the image; false
// when nothing of the request lies inside it. `skipped` is how many
// requested columns lie left of the image.
bool ClipRow(const Image& image, int32_t row, int32_t* first, int32_t* last, int32_t* skipped) {
  if (row < 0 || row >= image.height || *last < 0 || *first >= image.width || *first > *last) return false;
  *skipped = *first < 0 ? -*first : 0;
  if (*first < 0) *first = 0;
  if (*last >= image.width) *last = image.width - 1;
  return true;
}

uint8_t Blend(uint8_t colour, uint8_t background, uint8_t alpha) {
  return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

void ResizeImage(Image* image, int32_t width, int32_t height) {
  image->bgra.assign(4 * static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  image->width = width;
  image->height = height;
}

bool HasTransparency(const Image& image) {
  for (size_t i = 3; i < image.bgra.size(); i += 4) {
    if (image.bgra[i] != 255) return true;
  }
  return false;
}

void CompositeOnto(Image* image, Rgb background) {
  for (size_t i = 0; i < image->bgra.size(); i += 4) {
    uint8_t* p = &image->bgra[i];
    const uint8_t alpha = p[3];
    p[0] = Blend(p[0], background.blue, alpha);
    p[1] = Blend(p[1], background.green, alpha);
    p[2] = Blend(p[2], background.red, alpha);
    p[3] = 255;
  }
}

void CopyRowToBgr(const Image& image, int32_t row, int32_t first, int32_t last, uint8_t* bgr) {
  int32_t skipped = 0;
  if (!ClipRow(image, row, &first, &last, &skipped)) return;
  const uint8_t* from = &image.bgra[(static_cast<size_t>(row) * image.width + first) * 4];
  uint8_t* to = bgr + 3 * static_cast<size_t>(skipped);
  for (int32_t x = first; x <= last; ++x, from += 4, to += 3) memcpy(to, from, 3);
}

void CopyRowFromBgr(Image* image, int32_t row, int32_t first, int32_t last, const uint8_t* bgr) {
  int32_t skipped = 0;
  if (!ClipRow(*image, row, &first, &last, &skipped)) return;
  uint8_t* to = &image->bgra[(static_cast<size_t>(row) * image->width + first) * 4];
  const uint8_t* from = bgr + 3 * static_cast<size_t>(skipped);
  for (int32_t x = first; x <= last; ++x, from += 3, to += 4) memcpy(to, from, 3);
}

void BgraToBgr(const uint8_t* bgra, size_t pixels, uint8_t* bgr) {
  for (size_t i = 0; i < pixels; ++i, bgra += 4, bgr += 3) memcpy(bgr, bgra, 3);
}

Image GradientPicture() {
  Image image;
  ResizeImage(&image, 320, 240);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
      p[0] = static_cast<uint8_t>(255 - x * 255 / (image.width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (image.height - 1));
      p[2] = static_cast<uint8_t>(x * 255 / (image.width - 1));
      p[3] = 255;
    }
  }
  return image;
}
