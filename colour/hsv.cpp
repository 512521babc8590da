// Integer HSV <-> RGB conversion (see hsv.h for the scales).
#include "colour/hsv.h"

void HsvToRgb(int32_t hue, int32_t saturation, int32_t value,
              int32_t* red, int32_t* green, int32_t* blue) {
  const int32_t hb = (hue * 255) / 359;  // hue byte, 0..255 for hue 0..360
  if (saturation == 0) {
    *red = value;
    *green = value;
    *blue = value;
    return;
  }
  const int32_t c = (saturation * value + 254) / 255;  // chroma, rounded up
  const int32_t m = value - c;                         // smallest channel
  int32_t r, g, b;
  if (hb <= 43) {  // red -> yellow: green rises
    r = value;
    g = m + (hb * c + 42) / 43;
    b = m;
  } else if (hb <= 84) {  // yellow -> green: red falls
    r = m + ((85 - hb) * c + 41) / 42;
    g = value;
    b = m;
  } else if (hb <= 128) {  // green -> cyan: blue rises
    r = m;
    g = value;
    b = m + ((hb - 85) * c + 42) / 43;
  } else if (hb <= 169) {  // cyan -> blue: green falls
    r = m;
    g = m + ((170 - hb) * c + 41) / 42;
    b = value;
  } else if (hb <= 213) {  // blue -> magenta: red rises
    r = m + ((hb - 170) * c + 42) / 43;
    g = m;
    b = value;
  } else {  // magenta -> red: blue falls
    r = value;
    g = m;
    b = m + ((255 - hb) * c + 41) / 42;
  }
  *red = r;
  *green = g;
  *blue = b;
}

void RgbToHsv(int32_t red, int32_t green, int32_t blue,
              int32_t* hue, int32_t* saturation, int32_t* value) {
  // Ordering code: bit 1 green > red, bit 2 blue > green, bit 0 red > blue.
  // All three bits at once would need red > blue > green > red, so 7 never
  // occurs; it is folded into the grey case below all the same.
  const int32_t k = (green > red ? 2 : 0) | (blue > green ? 4 : 0) |
                    (red > blue ? 1 : 0);
  int32_t hb, s, v;
  switch (k) {
    case 1:  // red >= green >= blue, red > blue
      hb = (green - blue) * 43 / (red - blue);
      s = (red - blue) * 255 / red;
      v = red;
      break;
    case 2:  // green >= blue >= red, green > red
      hb = (blue - red) * 43 / (green - red) + 85;
      s = (green - red) * 255 / green;
      v = green;
      break;
    case 3:  // green > red > blue: numerator negative, hb in 44..85
      hb = (blue - red) * 42 / (green - blue) + 85;
      s = (green - blue) * 255 / green;
      v = green;
      break;
    case 4:  // blue >= red >= green, blue > green
      hb = (red - green) * 43 / (blue - green) + 170;
      s = (blue - green) * 255 / blue;
      v = blue;
      break;
    case 5:  // red > blue > green: numerator negative, hb in 214..255
      hb = (green - blue) * 42 / (red - green) + 255;
      s = (red - green) * 255 / red;
      v = red;
      break;
    case 6:  // blue > green > red: numerator negative, hb in 129..170
      hb = (red - green) * 42 / (blue - red) + 170;
      s = (blue - red) * 255 / blue;
      v = blue;
      break;
    default:  // 0: red == green == blue (7 cannot happen)
      hb = 0;
      s = 0;
      v = red;
      break;
  }
  *hue = (hb * 359) / 255;
  *saturation = s;
  *value = v;
}
