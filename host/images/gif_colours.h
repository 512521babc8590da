// What a GIF output made of an image's colours, as its writer tells the run.
#pragma once

#include <cstdint>

struct GifColours {
  uint32_t opaque = 0;        // distinct colours of the pixels that stay opaque
  bool transparent = false;   // some pixel becomes the transparent colour
  bool partialAlpha = false;  // some alpha is neither 0 nor 255
  bool Quantised() const { return opaque + (transparent ? 1u : 0u) > 256; }
};
