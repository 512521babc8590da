// Arithmetic of the colour picker's pointer tracking (see picker_tracking.h).
#include "picker/picker_tracking.h"

#include <cmath>

#include "picker/picker_geometry.h"

int32_t PrimaryButtonKey(bool buttonsSwapped) {
  return buttonsSwapped ? kRightButtonKey : kLeftButtonKey;
}

int32_t TrackHue(int32_t dx, int32_t dy) {
  // atan2 lies in [-pi, pi] (never -pi for integer arguments), so the
  // quotient lies in [-180, 180] and converts without overflow.
  const double turn =
      std::atan2(static_cast<double>(dy), static_cast<double>(dx)) /
      -kOneDegree;
  return 180 - static_cast<int32_t>(turn);
}

int32_t TrackSaturation(int32_t dx, int32_t dy, int32_t r) {
  if (r <= 0) return 255;
  const double x = dx;
  const double y = dy;
  // At most sqrt(2) * 2^31 < 2^32: fits an int64_t, and times 255 as well.
  const int64_t distance = static_cast<int64_t>(std::sqrt(x * x + y * y));
  const int64_t s = distance * 255 / r;
  if (s > 254) return 255;
  if (s <= 0) return 0;
  return static_cast<int32_t>(s);
}

int32_t TrackValue(int32_t qy, int32_t h) {
  if (h <= 1) return ValueBarGrey(qy, h);
  const int64_t h64 = h;
  const int64_t v = (h64 - qy - 1) * 255 / (h64 - 1);
  if (v > 255) return 255;
  if (v < 0) return 0;
  return static_cast<int32_t>(v);
}

int32_t TrackChannel(int32_t qx, int32_t w) {
  // The bar's own level under the column, beyond its ends clamped: the same
  // formula the bar is painted with.
  return ChannelBarLevel(qx, w);
}

bool WheelStep(PickerColour* colour, int32_t dx, int32_t dy, int32_t r) {
  const PickerColour before = *colour;
  const int32_t value = colour->value == 0 ? 255 : colour->value;
  SetPickerHsv(colour, TrackHue(dx, dy), TrackSaturation(dx, dy, r), value);
  return colour->red != before.red || colour->green != before.green ||
         colour->blue != before.blue || colour->hue != before.hue ||
         colour->saturation != before.saturation ||
         colour->value != before.value;
}

bool ValueStep(PickerColour* colour, int32_t qy, int32_t h) {
  const int32_t v = TrackValue(qy, h);
  if (v == colour->value) return false;
  SetPickerHsv(colour, colour->hue, colour->saturation, v);
  return true;
}

bool ChannelStep(PickerColour* colour, int32_t channel, int32_t qx,
                 int32_t w) {
  if (channel < kChannelRed || channel > kChannelBlue) return false;
  const int32_t c = TrackChannel(qx, w);
  if (c == PickerChannel(*colour, channel)) return false;
  SetPickerChannel(colour, channel, c);
  return true;
}
