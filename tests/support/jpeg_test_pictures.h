// Pictures for the JPEG tests, made by the tests themselves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/images/image.h"

// Like a photograph as far as a JPEG encoder can tell: smooth shading in
// three colours, a hard-edged disc and fine grain (a fixed pseudo-random
// sequence, so the picture is the same every time).
inline Image PhotographLike(int32_t width, int32_t height) {
  Image image;
  ResizeImage(&image, width, height);
  uint32_t grain = 12345;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const double noise = static_cast<double>((grain >> 16) % 25) - 12;
      const double dx = x - width * 0.6, dy = y - height * 0.4;
      const bool disc = dx * dx + dy * dy < (height * 0.2) * (height * 0.2);
      const double channels[3] = {
          110 + 70 * std::cos((x + y) / 37.0) + noise,                    // blue
          disc ? 40 + noise : 128 + 80 * std::sin(x / 17.0 - y / 29.0 + 1) + noise,  // green
          disc ? 220 + noise / 2 : 128 + 90 * std::sin(x / 23.0 + y / 41.0) + noise,  // red
      };
      uint8_t* pixel = image.Row(y) + 3 * static_cast<size_t>(x);
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::clamp(std::lround(channels[c]), 0l, 255l));
    }
  }
  return image;
}

// Whether (x, y) is on the one-pixel grid of `cell` the JPEG tests draw.
inline bool OnGrid(int32_t x, int32_t y, int32_t cell) { return x % cell == 0 || y % cell == 0; }

// `image` with a one-pixel grid of `cell` in blue, green, red.
inline void DrawGrid(Image* image, int32_t cell, uint8_t blue, uint8_t green, uint8_t red) {
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if (!OnGrid(x, y, cell)) continue;
      uint8_t* pixel = image->Row(y) + 3 * static_cast<size_t>(x);
      pixel[0] = blue, pixel[1] = green, pixel[2] = red;
    }
  }
}
