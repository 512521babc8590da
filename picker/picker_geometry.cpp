// Arithmetic of the colour picker's painting (see picker_geometry.h).
#include "picker/picker_geometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "colour/hsv.h"

namespace {

int32_t ClampToInt32(int64_t n) {
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

int32_t ClampToByte(int64_t n) {
  if (n > 255) return 255;
  if (n < 0) return 0;
  return static_cast<int32_t>(n);
}

// trunc(v) as an int32_t; converting a double whose integer part does not fit
// would be undefined, so such values are clamped first (NaN, which finite
// inputs cannot produce, gives 0).
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t Abs64(int64_t n) { return n < 0 ? -n : n; }

void PutPixel(uint8_t* row, int32_t x, int32_t red, int32_t green,
              int32_t blue) {
  uint8_t* p = row + static_cast<size_t>(x) * 3;
  p[0] = static_cast<uint8_t>(blue);
  p[1] = static_cast<uint8_t>(green);
  p[2] = static_cast<uint8_t>(red);
}

}  // namespace

void DiscPixel(int32_t x, int32_t y, int32_t r, int32_t* hue,
               int32_t* saturation, bool* inside) {
  *hue = 0;
  *saturation = 0;
  *inside = false;
  if (r <= 0) return;
  const int64_t dx = static_cast<int64_t>(x) - r;
  const int64_t dy = static_cast<int64_t>(y) - r;
  // A pixel at least r away along one axis is outside whatever the other
  // axis; checking that first keeps both squares below 2^62, so their sum
  // cannot overflow.
  if (Abs64(dx) >= r || Abs64(dy) >= r) return;
  const int64_t d2 = dx * dx + dy * dy;
  if (d2 >= static_cast<int64_t>(r) * r) return;
  *inside = true;
  *hue = static_cast<int32_t>(
      std::atan2(static_cast<double>(dy), static_cast<double>(dx)) /
          kOneDegree +
      180.0);
  int32_t s = static_cast<int32_t>(std::sqrt(static_cast<double>(d2)) *
                                   255.0 / r);
  if (s > 254) s = 254;
  *saturation = s;
}

void RenderDiscRow(uint8_t* row, int32_t width, int32_t y, int32_t h) {
  const int32_t r = h / 2;
  for (int32_t x = 0; x < width; ++x) {
    int32_t hue, saturation;
    bool inside;
    DiscPixel(x, y, r, &hue, &saturation, &inside);
    if (inside) {
      int32_t red, green, blue;
      HsvToRgb(hue, saturation, 255, &red, &green, &blue);
      PutPixel(row, x, red, green, blue);
    } else {
      PutPixel(row, x, kDiscOutsideGrey, kDiscOutsideGrey, kDiscOutsideGrey);
    }
  }
}

int32_t ValueBarGrey(int32_t y, int32_t h) {
  if (h <= 1) return y <= 0 ? 255 : 0;
  const int64_t drop = static_cast<int64_t>(y) * 255 / (static_cast<int64_t>(h) - 1);
  return ClampToByte(255 - drop);
}

void RenderValueBarRow(uint8_t* row, int32_t width, int32_t y, int32_t h) {
  if (width <= 0) return;
  const int32_t grey = ValueBarGrey(y, h);
  std::memset(row, grey, static_cast<size_t>(width) * 3);
}

int32_t ChannelBarLevel(int32_t x, int32_t w) {
  if (w <= 1) return x <= 0 ? 0 : 255;
  return ClampToByte(static_cast<int64_t>(x) * 255 /
                     (static_cast<int64_t>(w) - 1));
}

void RenderChannelBarRow(uint8_t* row, int32_t width, int32_t channel) {
  for (int32_t x = 0; x < width; ++x) {
    const int32_t level = ChannelBarLevel(x, width);
    PutPixel(row, x, channel == kChannelRed ? level : 0,
             channel == kChannelGreen ? level : 0,
             channel == kChannelBlue ? level : 0);
  }
}

void WheelCursorCentre(int32_t hue, int32_t saturation, int32_t h,
                       int32_t* cx, int32_t* cy) {
  const int32_t r = h / 2;
  // hue - 180 in a double: the same number as in integers, without the
  // overflow that the integer subtraction has for hues near INT32_MIN.
  const double theta = (static_cast<double>(hue) - 180.0) * kOneDegree;
  *cx = TruncToInt32(std::cos(theta) * saturation * r / 255.0 + r);
  *cy = TruncToInt32(std::sin(theta) * saturation * r / 255.0 + r);
}

int32_t ValueCursorY(int32_t value, int32_t h) {
  const int64_t h64 = h;
  return ClampToInt32(h64 - static_cast<int64_t>(value) * h64 / 255);
}

int32_t ChannelCursorX(int32_t level, int32_t w) {
  // |w - 1| <= 2^31 + 1 and |level| <= 2^31: the product stays below 2^63.
  return ClampToInt32((static_cast<int64_t>(w) - 1) * level / 255);
}

void FormatPickerLabels(const PickerColour& colour,
                        char labels[kPickerLabelCount][kPickerLabelSize]) {
  const auto percent = [](int32_t n) {
    return static_cast<int>(static_cast<int64_t>(n) * 100 / 255);
  };
  std::snprintf(labels[0], kPickerLabelSize, "H:%3d",
                static_cast<int>(colour.hue));
  std::snprintf(labels[1], kPickerLabelSize, "S:%3d",
                percent(colour.saturation));
  std::snprintf(labels[2], kPickerLabelSize, "V:%3d", percent(colour.value));
  std::snprintf(labels[3], kPickerLabelSize, "R:%3d", percent(colour.red));
  std::snprintf(labels[4], kPickerLabelSize, "G:%3d", percent(colour.green));
  std::snprintf(labels[5], kPickerLabelSize, "B:%3d", percent(colour.blue));
}
