// Integer HSV <-> RGB conversion for the colour picker: its disc's pixels,
// its labels and the colour it keeps on both sides.
//
// The conversion works on a hue byte (0..255) in six sectors of 43 or 42
// steps, in signed 32-bit integers that truncate toward zero. These are the
// picker's own numbers, not a textbook HSV: the two directions are not exact
// inverses, and pure green reads back as hue 119. Users see those numbers in
// the labels, so they are kept as they are, small errors included.
//
// Both functions are stateless and write all three outputs on every call.
// Inputs are not range-checked; outside the ranges below nothing is clamped
// and the outputs may leave their ranges.
#pragma once

#include <cstdint>

// hue 0..360 (degrees), saturation and value 0..255 -> red, green, blue 0..255.
void HsvToRgb(int32_t hue, int32_t saturation, int32_t value,
              int32_t* red, int32_t* green, int32_t* blue);

// red, green, blue 0..255 -> hue 0..359, saturation and value 0..255.
void RgbToHsv(int32_t red, int32_t green, int32_t blue,
              int32_t* hue, int32_t* saturation, int32_t* value);
