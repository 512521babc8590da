// The colour picker's painting and tracking arithmetic for any control size
// and any pointer position in the 32-bit range.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes  0..15  four arbitrary int32 a, b, c, d: pointer positions, offsets
//                 from the disc's centre, control widths, heights and radii,
//                 and raw colour numbers, in the combinations below
//   byte  16      width of a rendered row, 0..127 (the row buffer is exactly
//                 3 × width bytes on the heap)
//   byte  17      channel number as a signed byte (0, 1, 2 are the bars)
//   bytes 18..41  a colour: red, green, blue, hue, saturation, value; each is
//                 also brought into its range (mod 256, hue mod 361) for the
//                 functions that expect a colour in range
//
// What must hold: no undefined behaviour (UBSan: overflow, shifts, division,
// float-to-int conversions); every result within its documented range; the
// disc's inside test agrees with a 128-bit reading; the bars' ends, the disc
// and tracking directions and the rim give the documented numbers; the step
// functions keep a colour in range and report exactly whether they changed it.
#include <cmath>
#include <cstring>
#include <memory>

#include "colour/hsv.h"
#include "fuzz_input.h"
#include "picker/picker_colour.h"
#include "picker/picker_geometry.h"
#include "picker/picker_tracking.h"

namespace {

bool InByte(int32_t v) { return v >= 0 && v <= 255; }

bool InRange(const PickerColour& c) {
  return InByte(c.red) && InByte(c.green) && InByte(c.blue) && c.hue >= 0 && c.hue <= 360 &&
         InByte(c.saturation) && InByte(c.value);
}

bool Same(const PickerColour& a, const PickerColour& b) { return memcmp(&a, &b, sizeof a) == 0; }

int32_t Modulo(int32_t v, int32_t m) { return static_cast<int32_t>(((static_cast<int64_t>(v) % m) + m) % m); }

std::unique_ptr<uint8_t[]> NoiseRow(int32_t width, uint32_t seed) {
  std::unique_ptr<uint8_t[]> row(new uint8_t[3 * static_cast<size_t>(width)]);
  for (int32_t i = 0; i < 3 * width; ++i) row[i] = static_cast<uint8_t>(NextNoise(&seed));
  return row;
}

void CheckDisc(int32_t x, int32_t y, int32_t r) {
  int32_t hue = -1, saturation = -1;
  bool inside = true;
  DiscPixel(x, y, r, &hue, &saturation, &inside);
  const __int128 dx = static_cast<int64_t>(x) - r, dy = static_cast<int64_t>(y) - r;
  const __int128 d2 = dx * dx + dy * dy;
  const bool expected = r > 0 && d2 < static_cast<__int128>(r) * r;
  FUZZ_CHECK(inside == expected);
  if (!inside) {
    FUZZ_CHECK(hue == 0 && saturation == 0);
    return;
  }
  FUZZ_CHECK(hue >= 0 && hue <= 360);
  FUZZ_CHECK(saturation >= 0 && saturation <= 254);
  // trunc(sqrt(d2) * 255 / r) to within one step of rounding, 254 at most.
  const long double s = floorl(sqrtl(static_cast<long double>(d2)) * 255.0L / r);
  const long double capped = s > 254.0L ? 254.0L : s;
  FUZZ_CHECK(fabsl(capped - saturation) <= 1.0L);
  if (dy == 0 && dx > 0) FUZZ_CHECK(hue == 180);
  if (dy == 0 && dx < 0) FUZZ_CHECK(hue == 360);
  if (dx == 0 && dy < 0) FUZZ_CHECK(hue == 90);
  if (dx == 0 && dy > 0) FUZZ_CHECK(hue == 270);
}

// Line y of the disc of a control h pixels high, `width` pixels of it.
void CheckDiscRow(int32_t y, int32_t h, int32_t width) {
  auto row = NoiseRow(width, static_cast<uint32_t>(y ^ h));
  RenderDiscRow(row.get(), width, y, h);
  for (int32_t x = 0; x < width; ++x) {
    int32_t hue, saturation;
    bool inside;
    DiscPixel(x, y, h / 2, &hue, &saturation, &inside);
    int32_t red = kDiscOutsideGrey, green = kDiscOutsideGrey, blue = kDiscOutsideGrey;
    if (inside) HsvToRgb(hue, saturation, 255, &red, &green, &blue);
    FUZZ_CHECK(InByte(red) && InByte(green) && InByte(blue));
    FUZZ_CHECK(row[3 * x] == blue && row[3 * x + 1] == green && row[3 * x + 2] == red);
  }
}

void CheckBars(int32_t position, int32_t size, int32_t width, int32_t channel) {
  const int32_t grey = ValueBarGrey(position, size);
  FUZZ_CHECK(InByte(grey));
  if (position < INT32_MAX) FUZZ_CHECK(ValueBarGrey(position + 1, size) <= grey);
  if (size > 1) {
    FUZZ_CHECK(ValueBarGrey(0, size) == 255);
    FUZZ_CHECK(ValueBarGrey(size - 1, size) == 0);
  }
  auto valueRow = NoiseRow(width, static_cast<uint32_t>(position));
  RenderValueBarRow(valueRow.get(), width, position, size);
  for (int32_t i = 0; i < 3 * width; ++i) FUZZ_CHECK(valueRow[i] == grey);

  const int32_t level = ChannelBarLevel(position, size);
  FUZZ_CHECK(InByte(level));
  if (position < INT32_MAX) FUZZ_CHECK(ChannelBarLevel(position + 1, size) >= level);
  if (size > 1) {
    FUZZ_CHECK(ChannelBarLevel(0, size) == 0);
    FUZZ_CHECK(ChannelBarLevel(size - 1, size) == 255);
  }
  auto channelRow = NoiseRow(width, static_cast<uint32_t>(size));
  RenderChannelBarRow(channelRow.get(), width, channel);
  for (int32_t x = 0; x < width; ++x) {
    const int32_t l = ChannelBarLevel(x, width);
    FUZZ_CHECK(channelRow[3 * x + 2] == (channel == kChannelRed ? l : 0));
    FUZZ_CHECK(channelRow[3 * x + 1] == (channel == kChannelGreen ? l : 0));
    FUZZ_CHECK(channelRow[3 * x] == (channel == kChannelBlue ? l : 0));
  }

  // Tracking answers as the bars are painted, within 0..255.
  const int32_t v = TrackValue(position, size);
  FUZZ_CHECK(InByte(v));
  if (position < INT32_MAX) FUZZ_CHECK(TrackValue(position + 1, size) <= v);
  if (size > 1) {
    FUZZ_CHECK(TrackValue(0, size) == 255);
    FUZZ_CHECK(TrackValue(size - 1, size) == 0);
    if (position <= 0) FUZZ_CHECK(v == 255);
    if (position >= size - 1) FUZZ_CHECK(v == 0);
  }
  FUZZ_CHECK(TrackChannel(position, size) == level);
}

void CheckMarkers(int32_t a, int32_t b, int32_t c, const PickerColour& raw, const PickerColour& colour) {
  // Any numbers at all: no undefined behaviour.
  int32_t cx, cy;
  WheelCursorCentre(a, b, c, &cx, &cy);
  WheelCursorCentre(raw.hue, raw.saturation, c, &cx, &cy);
  (void)ValueCursorY(a, c);
  (void)ChannelCursorX(b, c);

  // A colour in range on a control of any size >= 0 keeps the marks on it.
  const int32_t h = c < 0 ? (c == INT32_MIN ? INT32_MAX : -c) : c;
  WheelCursorCentre(colour.hue, colour.saturation, h, &cx, &cy);
  const int32_t r = h / 2;
  FUZZ_CHECK(cx >= 0 && cx <= 2 * r);
  FUZZ_CHECK(cy >= 0 && cy <= 2 * r);
  const int32_t y = ValueCursorY(colour.value, h);
  FUZZ_CHECK(y >= 0 && y <= h);
  if (colour.value == 0) FUZZ_CHECK(y == h);
  if (colour.value == 255) FUZZ_CHECK(y == 0);
  if (h >= 1) {
    const int32_t x = ChannelCursorX(colour.red, h);
    FUZZ_CHECK(x >= 0 && x <= h - 1);
    if (colour.red == 255) FUZZ_CHECK(x == h - 1);
  }

  char labels[kPickerLabelCount][kPickerLabelSize];
  memset(labels, 0x7F, sizeof labels);
  FormatPickerLabels(raw, labels);
  const char* prefixes[kPickerLabelCount] = {"H:", "S:", "V:", "R:", "G:", "B:"};
  const int64_t numbers[kPickerLabelCount] = {raw.hue,
                                              static_cast<int64_t>(raw.saturation) * 100 / 255,
                                              static_cast<int64_t>(raw.value) * 100 / 255,
                                              static_cast<int64_t>(raw.red) * 100 / 255,
                                              static_cast<int64_t>(raw.green) * 100 / 255,
                                              static_cast<int64_t>(raw.blue) * 100 / 255};
  for (int i = 0; i < kPickerLabelCount; ++i) {
    FUZZ_CHECK(memchr(labels[i], '\0', kPickerLabelSize) != nullptr);
    char expected[64];
    snprintf(expected, sizeof expected, "%s%3lld", prefixes[i], static_cast<long long>(numbers[i]));
    FUZZ_CHECK(strcmp(labels[i], expected) == 0);
  }
}

void CheckTracking(int32_t dx, int32_t dy, int32_t r) {
  const int32_t hue = TrackHue(dx, dy);
  FUZZ_CHECK(hue >= 0 && hue <= 360);
  if (dx == 0 && dy == 0) FUZZ_CHECK(hue == 180);
  if (dy == 0 && dx > 0) FUZZ_CHECK(hue == 180);
  if (dy == 0 && dx < 0) FUZZ_CHECK(hue == 360);
  if (dx == 0 && dy < 0) FUZZ_CHECK(hue == 90);
  if (dx == 0 && dy > 0) FUZZ_CHECK(hue == 270);

  const int32_t s = TrackSaturation(dx, dy, r);
  FUZZ_CHECK(InByte(s));
  if (r <= 0) FUZZ_CHECK(s == 255);
  // Where the squares are exact in doubles the rim is exact too.
  const int64_t limit = int64_t{1} << 26;
  if (r > 0 && dx > -limit && dx < limit && dy > -limit && dy < limit) {
    const int64_t d2 = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    if (d2 >= static_cast<int64_t>(r) * r) FUZZ_CHECK(s == 255);
    if (d2 == 0) FUZZ_CHECK(s == 0);
  }
}

void CheckSteps(const PickerColour& start, int32_t a, int32_t b, int32_t c, int32_t channel) {
  PickerColour colour = start;
  const bool wheelChanged = WheelStep(&colour, a, b, c);
  FUZZ_CHECK(InRange(colour));
  FUZZ_CHECK(colour.value != 0);
  FUZZ_CHECK(colour.value == (start.value == 0 ? 255 : start.value));
  FUZZ_CHECK(colour.hue == TrackHue(a, b));
  FUZZ_CHECK(colour.saturation == TrackSaturation(a, b, c));
  FUZZ_CHECK(wheelChanged == !Same(colour, start));

  colour = start;
  const int32_t v = TrackValue(a, c);
  const bool valueChanged = ValueStep(&colour, a, c);
  FUZZ_CHECK(InRange(colour));
  FUZZ_CHECK(valueChanged == (v != start.value));
  if (!valueChanged) FUZZ_CHECK(Same(colour, start));
  if (valueChanged) FUZZ_CHECK(colour.value == v && colour.hue == start.hue && colour.saturation == start.saturation);

  colour = start;
  const bool channelChanged = ChannelStep(&colour, channel, b, c);
  FUZZ_CHECK(InRange(colour));
  if (channel < kChannelRed || channel > kChannelBlue) FUZZ_CHECK(!channelChanged);
  if (!channelChanged) FUZZ_CHECK(Same(colour, start));
  if (channelChanged) {
    FUZZ_CHECK(PickerChannel(colour, channel) == TrackChannel(b, c));
    FUZZ_CHECK(PickerChannel(start, channel) != TrackChannel(b, c));
    FUZZ_CHECK(colour.hue <= 359);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const int32_t a = TakeInt32(&in);
  const int32_t b = TakeInt32(&in);
  const int32_t c = TakeInt32(&in);
  const int32_t d = TakeInt32(&in);
  const int32_t width = TakeByte(&in) % 128;
  const int32_t channel = static_cast<int8_t>(TakeByte(&in));
  PickerColour raw;
  raw.red = TakeInt32(&in);
  raw.green = TakeInt32(&in);
  raw.blue = TakeInt32(&in);
  raw.hue = TakeInt32(&in);
  raw.saturation = TakeInt32(&in);
  raw.value = TakeInt32(&in);
  PickerColour colour = {Modulo(raw.red, 256),        Modulo(raw.green, 256), Modulo(raw.blue, 256),
                         Modulo(raw.hue, 361),        Modulo(raw.saturation, 256),
                         Modulo(raw.value, 256)};

  CheckDisc(a, b, c);
  CheckDisc(a, b, d / 2);
  CheckDiscRow(a, c, width);
  CheckDiscRow(b, d, width);
  CheckBars(a, b, width, channel);
  CheckBars(d, c, width, channel);
  CheckMarkers(a, b, c, raw, colour);
  CheckTracking(a, b, c);
  CheckTracking(c, d, a);
  CheckSteps(colour, a, b, c, channel);
  CheckSteps(colour, d, c, b, channel);

  int32_t red, green, blue, hue, saturation, value;
  HsvToRgb(colour.hue, colour.saturation, colour.value, &red, &green, &blue);
  FUZZ_CHECK(InByte(red) && InByte(green) && InByte(blue));
  RgbToHsv(colour.red, colour.green, colour.blue, &hue, &saturation, &value);
  FUZZ_CHECK(hue >= 0 && hue <= 359 && InByte(saturation) && InByte(value));
  return 0;
}
