// The colour picker's current colour (see picker_colour.h).
#include "picker/picker_colour.h"

#include "colour/hsv.h"

void SetPickerHsv(PickerColour* colour, int32_t hue, int32_t saturation,
                  int32_t value) {
  // Stored exactly as given, not derived back from the channels: with value 0 the colour is black,
  // yet its hue and saturation survive.
  colour->hue = hue;
  colour->saturation = saturation;
  colour->value = value;
  HsvToRgb(hue, saturation, value, &colour->red, &colour->green,
           &colour->blue);
}

// The level is stored unclamped, so the caller keeps it in 0..255.
int32_t SetPickerChannel(PickerColour* colour, int32_t channel,
                         int32_t level) {
  switch (channel) {
    case kChannelRed:
      colour->red = level;
      break;
    case kChannelGreen:
      colour->green = level;
      break;
    case kChannelBlue:
      colour->blue = level;
      break;
    default:
      return 0;
  }
  // Hue depends on all three channels, so the two unchanged ones go in too.
  RgbToHsv(colour->red, colour->green, colour->blue, &colour->hue,
           &colour->saturation, &colour->value);
  return 1;
}

int32_t PickerChannel(const PickerColour& colour, int32_t channel) {
  switch (channel) {
    case kChannelRed:
      return colour.red;
    case kChannelGreen:
      return colour.green;
    case kChannelBlue:
      return colour.blue;
    default:
      // Indistinguishable from a real level of 0.
      return 0;
  }
}
