// Colours for the platform's drawing calls: red | green << 8 | blue << 16,
// from the low byte of each 32-bit channel (the settings file may hold any
// value in a colour field; only its low byte counts).
#pragma once

#include <cstdint>

constexpr uint32_t PackGdiColour(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
         (static_cast<uint32_t>(blue) & 0xFFu) << 16;
}
