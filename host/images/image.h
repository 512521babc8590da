// The host's picture: what decoding gives, the plug-in changes and encoding
// takes. One value per image, so that several can be in flight at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/cli/grid_options.h"

// Top-down rows of 4-byte pixels: blue, green, red, alpha (not
// premultiplied), each row 4 × width bytes, no padding.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;
};

// Allocates width × height pixels, all zero. Throws std::bad_alloc.
void ResizeImage(Image* image, int32_t width, int32_t height);

// Whether any pixel is less than fully opaque.
bool HasTransparency(const Image& image);

// Lays every pixel over an opaque `background` (rounded to the nearest
// value); afterwards every alpha is 255.
void CompositeOnto(Image* image, Rgb background);

// The plug-in's view of a row: 3-byte blue, green, red pixels of columns
// first..last. Requests outside the image are clipped; the alpha channel is
// neither shown nor touched.
void CopyRowToBgr(const Image& image, int32_t row, int32_t first, int32_t last, uint8_t* bgr);
void CopyRowFromBgr(Image* image, int32_t row, int32_t first, int32_t last, const uint8_t* bgr);

// `pixels` BGRA pixels as BGR, for encoders that take no alpha.
void BgraToBgr(const uint8_t* bgra, size_t pixels, uint8_t* bgr);

// The built-in picture of `qrlhost demo`: a 320 × 240 colour gradient on
// which a grid of any colour is plain to see.
Image GradientPicture();
