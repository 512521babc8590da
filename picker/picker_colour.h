// The colour picker's colour, both as red, green, blue and as hue,
// saturation, value. Whoever changes the HSV side recomputes the channels with
// HsvToRgb, whoever changes one channel recomputes the HSV side with
// RgbToHsv; the two helpers below do exactly that, so the two sides never
// disagree.
#pragma once

#include <cstdint>

struct PickerColour {
  int32_t red;         // 0..255
  int32_t green;       // 0..255
  int32_t blue;        // 0..255
  int32_t hue;         // 0..360 degrees (360 only from the disc)
  int32_t saturation;  // 0..255
  int32_t value;       // 0..255
};

// Channel numbers, shared by the bars, their markers and their tracking.
constexpr int32_t kChannelRed = 0;
constexpr int32_t kChannelGreen = 1;
constexpr int32_t kChannelBlue = 2;

// Stores hue, saturation and value and recomputes red, green and blue.
// The arguments must lie in the ranges above (HsvToRgb's domain).
void SetPickerHsv(PickerColour* colour, int32_t hue, int32_t saturation,
                  int32_t value);

// Stores one channel (kChannelRed, kChannelGreen or kChannelBlue) and
// recomputes hue, saturation and value. Returns 1, or 0 and changes nothing
// for any other channel number.
int32_t SetPickerChannel(PickerColour* colour, int32_t channel, int32_t level);

// The level of one channel; 0 for a channel number that is none of the three.
int32_t PickerChannel(const PickerColour& colour, int32_t channel);
