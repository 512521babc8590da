// Integer HSV <-> RGB conversion used by the colour picker.
//
// The hue circle is split internally into six sectors on a 0..255 byte scale
// (boundaries 43, 85, 128, 170, 213; divisors alternate 43 and 42). All
// arithmetic is signed 32-bit and every division truncates toward zero, so the
// numbers match the picker exactly, small round-trip errors included
// (pure green reads back as hue 119).
//
// Both functions are stateless and write all three outputs on every call.
// Inputs are not range-checked. Within the ranges below every intermediate
// stays far inside 32 bits; outside them nothing is clamped and the outputs
// may leave their ranges (a hue below 0 or above 360 still lands in the first
// or the last sector).
#pragma once

#include <cstdint>

// hue 0..360 (degrees), saturation and value 0..255 -> red, green, blue 0..255.
void HsvToRgb(int32_t hue, int32_t saturation, int32_t value,
              int32_t* red, int32_t* green, int32_t* blue);

// red, green, blue 0..255 -> hue 0..359, saturation and value 0..255.
void RgbToHsv(int32_t red, int32_t green, int32_t blue,
              int32_t* hue, int32_t* saturation, int32_t* value);
