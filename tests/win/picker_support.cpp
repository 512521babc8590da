#include "picker_support.h"

#include <cstdio>

const char kPickerCaption[] = "\x90\x46\x91\x49\x91\xF0";

std::string DescribeColour(const PickerColour& colour) {
  char text[120];
  snprintf(text, sizeof text, "rgb (%d, %d, %d) hsv (%d, %d, %d)", static_cast<int>(colour.red),
           static_cast<int>(colour.green), static_cast<int>(colour.blue), static_cast<int>(colour.hue),
           static_cast<int>(colour.saturation), static_cast<int>(colour.value));
  return text;
}
