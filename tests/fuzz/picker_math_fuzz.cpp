// The colour picker's painting and tracking arithmetic for any control size
// and any pointer position in the 32-bit range, against oracles written here.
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
// The oracles follow the formulas' definitions but reach the numbers another
// way: integers in 128 bits, a bar's position clamped into the bar before the
// division instead of the result after it, angles and roots in long double,
// the tracking hue as 180 + trunc(angle) and the disc's as 180 + floor(angle),
// a floor square root in integers. Where the code's doubles may fall either
// side of an integer (the exact value lies within a hair of one) both
// neighbours are accepted; everywhere else exactly one number is. The colour
// conversions themselves are compared with a reference over their whole
// domain by the native tests (colour/hsv_test.cpp), so the oracles use them.
// UBSan watches every computation on the raw numbers.
#include <cmath>
#include <cstring>
#include <memory>

#include "colour/hsv.h"
#include "fuzz_input.h"
#include "picker/picker_colour.h"
#include "picker/picker_geometry.h"
#include "picker/picker_tracking.h"

namespace {

using Wide = __int128;
using UnsignedWide = unsigned __int128;

// --- Oracles --------------------------------------------------------------

// The integers a result may be: low..high.
struct Allowed {
  int64_t low, high;
  bool Has(int64_t v) const { return v >= low && v <= high; }
};

Allowed Exactly(int64_t v) { return {v, v}; }

Allowed Shifted(Allowed a, int64_t by) { return {a.low + by, a.high + by}; }

// trunc(v) for a v known to within `hair`.
Allowed Truncations(long double v, long double hair) {
  return {static_cast<int64_t>(truncl(v - hair)), static_cast<int64_t>(truncl(v + hair))};
}

int64_t Clamp(Wide v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : static_cast<int64_t>(v); }

int32_t ClampInt32(Wide v) { return static_cast<int32_t>(Clamp(v, INT32_MIN, INT32_MAX)); }

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// The angle of (dx, dy) from the positive x axis in degrees, -180 < a <= 180,
// clockwise on the screen (y grows downward).
long double Degrees(int64_t dx, int64_t dy) {
  return atan2l(static_cast<long double>(dy), static_cast<long double>(dx)) * 180.0L / kPi;
}

// floor(sqrt(n)), exactly.
uint64_t FloorSqrt(UnsignedWide n) {
  UnsignedWide x = static_cast<UnsignedWide>(sqrtl(static_cast<long double>(n)));
  while (x * x > n) --x;
  while ((x + 1) * (x + 1) <= n) ++x;
  return static_cast<uint64_t>(x);
}

// How far from an integer a double computation of an angle or of a
// saturation can land: far below this, far above any real difference.
constexpr long double kHair = 1e-9L;

// The directions on the axes, exact by definition: 180 right of the centre,
// 360 left of it, 90 above, 270 below.
bool OnAxis(int64_t dx, int64_t dy, int64_t* hue) {
  if (dy == 0 && dx > 0) {
    *hue = 180;
  } else if (dy == 0 && dx < 0) {
    *hue = 360;
  } else if (dx == 0 && dy < 0) {
    *hue = 90;
  } else if (dx == 0 && dy > 0) {
    *hue = 270;
  } else {
    return false;
  }
  return true;
}

// The disc: hue trunc(angle + 180), which for an angle above -180 is
// 180 + floor(angle).
Allowed DiscHue(int64_t dx, int64_t dy) {
  int64_t hue;
  if (OnAxis(dx, dy, &hue)) return Exactly(hue);
  const long double a = Degrees(dx, dy);
  return Shifted({static_cast<int64_t>(floorl(a - kHair)), static_cast<int64_t>(floorl(a + kHair))}, 180);
}

// trunc(sqrt(d2) * 255 / r), at most 254.
Allowed DiscSaturation(uint64_t d2, int64_t r) {
  Allowed s = Truncations(255.0L * sqrtl(static_cast<long double>(d2)) / r, kHair);
  if (s.low > 254) s.low = 254;
  if (s.high > 254) s.high = 254;
  return s;
}

// Tracking: hue 180 - trunc(angle / -1 degree) = 180 + trunc(angle), since
// trunc(-a) = -trunc(a); 180 at the centre.
Allowed TrackHueOracle(int64_t dx, int64_t dy) {
  int64_t hue;
  if (dx == 0 && dy == 0) return Exactly(180);
  if (OnAxis(dx, dy, &hue)) return Exactly(hue);
  return Shifted(Truncations(Degrees(dx, dy), kHair), 180);
}

// Tracking: full (255) once the whole distance reaches the radius, otherwise
// the whole distance * 255 / r; a radius of 0 or below has its rim on the
// centre. The code takes the distance's root in doubles, exact while the
// square stays below 2^50; beyond, it may read one more or less.
Allowed TrackSaturationOracle(int64_t dx, int64_t dy, int64_t r) {
  if (r <= 0) return Exactly(255);
  const uint64_t d2 = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  const int64_t k = static_cast<int64_t>(FloorSqrt(d2));
  const int64_t slack = d2 < (uint64_t{1} << 50) ? 0 : 1;
  const auto saturation = [r](int64_t distance) { return distance >= r ? 255 : distance * 255 / r; };
  return {saturation(k - slack > 0 ? k - slack : 0), saturation(k + slack)};
}

// A bar h lines high: the line clamped into 0..h-1 first. A bar of one line
// or none is white on and above line 0, black below.
int32_t ValueGreyOracle(int64_t y, int64_t h) {
  if (h <= 1) return y <= 0 ? 255 : 0;
  const int64_t line = Clamp(y, 0, h - 1);
  return static_cast<int32_t>(255 - line * 255 / (h - 1));
}

int32_t TrackValueOracle(int64_t y, int64_t h) {
  if (h <= 1) return ValueGreyOracle(y, h);
  const int64_t line = Clamp(y, 0, h - 1);
  return static_cast<int32_t>((h - 1 - line) * 255 / (h - 1));
}

// A bar w pixels wide: the column clamped into 0..w-1 first. A bar of one
// column or none is black on and left of column 0, full right of it.
int32_t LevelOracle(int64_t x, int64_t w) {
  if (w <= 1) return x <= 0 ? 0 : 255;
  return static_cast<int32_t>(Clamp(x, 0, w - 1) * 255 / (w - 1));
}

// The cross of an in-range colour: (cos, sin) of (hue - 180) degrees, scaled
// by saturation / 255 of the radius, from the centre (r, r).
void WheelCentreOracle(int64_t hue, int64_t saturation, int64_t h, Allowed* cx, Allowed* cy) {
  const int64_t r = h / 2;
  const long double theta = (hue - 180) * kPi / 180.0L;
  const long double reach = static_cast<long double>(saturation) * r / 255.0L;
  // The code's doubles lose about 1e-16 of the radius at each step.
  const long double hair = 1e-12L * (r < 0 ? -r : r) + kHair;
  *cx = Truncations(cosl(theta) * reach + r, hair);
  *cy = Truncations(sinl(theta) * reach + r, hair);
}

// --- Checks -----------------------------------------------------------------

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
  const int64_t dx = static_cast<int64_t>(x) - r, dy = static_cast<int64_t>(y) - r;
  const Wide d2 = static_cast<Wide>(dx) * dx + static_cast<Wide>(dy) * dy;
  FUZZ_CHECK(inside == (r > 0 && d2 < static_cast<Wide>(r) * r));
  if (!inside) {
    FUZZ_CHECK(hue == 0 && saturation == 0);
    return;
  }
  FUZZ_CHECK(DiscHue(dx, dy).Has(hue));
  FUZZ_CHECK(DiscSaturation(static_cast<uint64_t>(d2), r).Has(saturation));
}

// Line y of the disc of a control h pixels high, `width` pixels of it.
void CheckDiscRow(int32_t y, int32_t h, int32_t width) {
  auto row = NoiseRow(width, static_cast<uint32_t>(y ^ h));
  RenderDiscRow(row.get(), width, y, h);
  for (int32_t x = 0; x < width; ++x) {
    CheckDisc(x, y, h / 2);
    int32_t hue, saturation;
    bool inside;
    DiscPixel(x, y, h / 2, &hue, &saturation, &inside);
    int32_t red = kDiscOutsideGrey, green = kDiscOutsideGrey, blue = kDiscOutsideGrey;
    if (inside) HsvToRgb(hue, saturation, 255, &red, &green, &blue);
    FUZZ_CHECK(row[3 * x] == blue && row[3 * x + 1] == green && row[3 * x + 2] == red);
  }
}

void CheckBars(int32_t position, int32_t size, int32_t width, int32_t channel) {
  const int32_t grey = ValueBarGrey(position, size);
  FUZZ_CHECK(grey == ValueGreyOracle(position, size));
  auto valueRow = NoiseRow(width, static_cast<uint32_t>(position));
  RenderValueBarRow(valueRow.get(), width, position, size);
  for (int32_t i = 0; i < 3 * width; ++i) FUZZ_CHECK(valueRow[i] == grey);

  FUZZ_CHECK(ChannelBarLevel(position, size) == LevelOracle(position, size));
  auto channelRow = NoiseRow(width, static_cast<uint32_t>(size));
  RenderChannelBarRow(channelRow.get(), width, channel);
  for (int32_t x = 0; x < width; ++x) {
    const int32_t level = LevelOracle(x, width);
    FUZZ_CHECK(channelRow[3 * x + 2] == (channel == kChannelRed ? level : 0));
    FUZZ_CHECK(channelRow[3 * x + 1] == (channel == kChannelGreen ? level : 0));
    FUZZ_CHECK(channelRow[3 * x] == (channel == kChannelBlue ? level : 0));
  }

  FUZZ_CHECK(TrackValue(position, size) == TrackValueOracle(position, size));
  FUZZ_CHECK(TrackChannel(position, size) == LevelOracle(position, size));
}

void CheckMarkers(int32_t a, int32_t b, int32_t c, const PickerColour& raw, const PickerColour& colour) {
  // Raw numbers: no undefined behaviour, and the integer markers exact.
  int32_t cx, cy;
  WheelCursorCentre(a, b, c, &cx, &cy);
  WheelCursorCentre(raw.hue, raw.saturation, c, &cx, &cy);
  FUZZ_CHECK(ValueCursorY(a, c) == ClampInt32(static_cast<Wide>(c) - static_cast<Wide>(a) * c / 255));
  FUZZ_CHECK(ChannelCursorX(b, c) == ClampInt32((static_cast<Wide>(c) - 1) * b / 255));

  // A colour in range: the cross where the angle and the reach put it.
  WheelCursorCentre(colour.hue, colour.saturation, c, &cx, &cy);
  Allowed x, y;
  WheelCentreOracle(colour.hue, colour.saturation, c, &x, &y);
  FUZZ_CHECK(x.Has(cx));
  FUZZ_CHECK(y.Has(cy));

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
  FUZZ_CHECK(TrackHueOracle(dx, dy).Has(TrackHue(dx, dy)));
  FUZZ_CHECK(TrackSaturationOracle(dx, dy, r).Has(TrackSaturation(dx, dy, r)));
}

void CheckSteps(const PickerColour& start, int32_t a, int32_t b, int32_t c, int32_t channel) {
  // The disc: hue and saturation under the pointer, a value of 0 made 255,
  // the channels converted from those three.
  PickerColour colour = start;
  const bool wheelChanged = WheelStep(&colour, a, b, c);
  FUZZ_CHECK(TrackHueOracle(a, b).Has(colour.hue));
  FUZZ_CHECK(TrackSaturationOracle(a, b, c).Has(colour.saturation));
  FUZZ_CHECK(colour.value == (start.value == 0 ? 255 : start.value));
  int32_t red, green, blue;
  HsvToRgb(colour.hue, colour.saturation, colour.value, &red, &green, &blue);
  FUZZ_CHECK(colour.red == red && colour.green == green && colour.blue == blue);
  FUZZ_CHECK(wheelChanged == !Same(colour, start));

  // The value bar: nothing when the value under the pointer is the colour's;
  // otherwise that value, hue and saturation kept, the channels converted.
  colour = start;
  const int32_t v = TrackValueOracle(a, c);
  const bool valueChanged = ValueStep(&colour, a, c);
  FUZZ_CHECK(valueChanged == (v != start.value));
  PickerColour expected = start;
  if (valueChanged) {
    expected.value = v;
    HsvToRgb(start.hue, start.saturation, v, &expected.red, &expected.green, &expected.blue);
  }
  FUZZ_CHECK(Same(colour, expected));

  // A channel bar: nothing for a number that is no channel or when the level
  // under the pointer is the channel's; otherwise that level, the other two
  // kept, hue, saturation and value converted.
  colour = start;
  const bool channelChanged = ChannelStep(&colour, channel, b, c);
  const bool isChannel = channel == kChannelRed || channel == kChannelGreen || channel == kChannelBlue;
  const int32_t level = LevelOracle(b, c);
  expected = start;
  int32_t* const levels[3] = {&expected.red, &expected.green, &expected.blue};
  FUZZ_CHECK(channelChanged == (isChannel && *levels[isChannel ? channel : 0] != level));
  if (channelChanged) {
    *levels[channel] = level;
    RgbToHsv(expected.red, expected.green, expected.blue, &expected.hue, &expected.saturation, &expected.value);
  }
  FUZZ_CHECK(Same(colour, expected));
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
  return 0;
}
