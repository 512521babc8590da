/*
 * Reduces the picker to values a test can compare: a colour becomes text, and each gradient
 * control's client pixels become a count of distinct values.
 */
#include "picker_support.h"

#include <cstdio>
#include <set>

#include "resources/resource.h"
#include "wine_support.h"

const char kPickerCaption[] = "\x90\x46\x91\x49\x91\xF0";

std::string DescribeColour(const PickerColour& colour) {
  char text[120];
  snprintf(text, sizeof text, "rgb (%d, %d, %d) hsv (%d, %d, %d)", static_cast<int>(colour.red),
           static_cast<int>(colour.green), static_cast<int>(colour.blue), static_cast<int>(colour.hue),
           static_cast<int>(colour.saturation), static_cast<int>(colour.value));
  return text;
}

std::vector<size_t> GradientColourCounts(HWND picker) {
  std::vector<size_t> counts;
  for (int id : {IDC_PICKER_DISC, IDC_PICKER_VALUE_BAR, IDC_PICKER_RED_BAR, IDC_PICKER_GREEN_BAR,
                 IDC_PICKER_BLUE_BAR}) {
    SIZE size = {};
    const std::vector<uint32_t> pixels = ClientAreaPixels(GetDlgItem(picker, id), &size);
    // The set keeps one copy of each pixel value, so a flat fill counts 1 and an empty capture
    // adds 0, which keeps later controls at their index.
    counts.push_back(std::set<uint32_t>(pixels.begin(), pixels.end()).size());
  }
  return counts;
}
