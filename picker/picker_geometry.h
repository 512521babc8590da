// Arithmetic of the colour picker's painting: what colour each pixel of the
// hue and saturation disc, the value bar and the channel bars has, where the
// markers of the current colour sit, and the texts of the six labels.
//
// The Win32 painting code asks each control for its client size (w, h),
// renders one BgrRow (3 bytes a pixel: blue, green, red) per line with the
// Render...Row functions below and hands the row to WriteRow. The row buffer
// must hold 3 * width bytes.
//
// Every function here is defined for any int32_t arguments, sizes of 0, 1 or
// below included: intermediate products are taken in 64 bits or in doubles,
// and results that could leave the int32_t range are clamped into it. The
// guards that go beyond the plain formulas are described at each function.
#pragma once

#include <cstdint>

#include "picker/picker_colour.h"

// One degree in radians (pi / 180), as the picker uses it.
constexpr double kOneDegree = 0.017453292519943295;

// Grey of the pixels around the disc (all three channels).
constexpr uint8_t kDiscOutsideGrey = 180;

// --- Hue and saturation disc (control 100) ---------------------------------
//
// The disc has radius r = h / 2 and its centre at (r, r), whatever the
// control's width; columns beyond 2r lie outside it. With dx = x - r,
// dy = y - r and d2 = dx * dx + dy * dy, a pixel is inside when d2 < r * r:
//   hue        = trunc(atan2(dy, dx) / kOneDegree + 180.0)   (0..360)
//   saturation = trunc(sqrt(d2) * 255.0 / r)                  (0..254)
// and is drawn as HsvToRgb(hue, saturation, 255). Hue grows clockwise on the
// screen: 90 above the centre, 180 right of it, 270 below it, 360 left of it.

// Classifies pixel (x, y) of a disc of radius r. Inside, *hue and *saturation
// are as above; outside (and for every pixel when r <= 0: no disc) *inside is
// false and *hue and *saturation are 0. Saturation is capped at 254: for the
// radii of real controls the formula never reaches 255 inside the disc, and
// the cap keeps that true for radii so large (beyond 2^26) that d2 no longer
// converts to a double exactly.
void DiscPixel(int32_t x, int32_t y, int32_t r, int32_t* hue,
               int32_t* saturation, bool* inside);

// Renders line y of the disc area of a control h pixels high into a BgrRow of
// width pixels (nothing for width <= 0). r = h / 2; when r is 0 or below,
// every pixel is grey.
void RenderDiscRow(uint8_t* row, int32_t width, int32_t y, int32_t h);

// --- Value bar (control 101) -------------------------------------------------

// Grey of line y of a bar h lines high: 255 - (y * 255) / (h - 1), white at
// the top line, black at the bottom line h - 1. Lines outside the bar give
// the clamped end values (0..255). A bar of one line (or of none, h <= 0)
// has no span to divide: the line y <= 0 is white, anything below is black.
int32_t ValueBarGrey(int32_t y, int32_t h);

// Renders line y of the value bar: width pixels of ValueBarGrey(y, h).
void RenderValueBarRow(uint8_t* row, int32_t width, int32_t y, int32_t h);

// --- Channel bars (controls 102 red, 103 green, 104 blue) ------------------

// Level of column x of a bar w pixels wide: (x * 255) / (w - 1), 0 at the
// left, 255 at the right column w - 1, clamped to 0..255 outside the bar.
// A bar of one column (or of none, w <= 0): x <= 0 is 0, anything right of
// it 255.
int32_t ChannelBarLevel(int32_t x, int32_t w);

// Renders the row of a channel bar (every line of the bar is the same):
// pixel x has ChannelBarLevel(x, width) in the chosen channel (kChannelRed:
// byte 3x + 2, kChannelGreen: 3x + 1, kChannelBlue: 3x) and 0 in the other
// two. Any other channel number gives a black row.
void RenderChannelBarRow(uint8_t* row, int32_t width, int32_t channel);

// --- Markers ------------------------------------------------------------------

// Centre of the disc's cross for a colour on a disc control h pixels high:
// r = h / 2, theta = (hue - 180) * kOneDegree,
//   cx = trunc(cos(theta) * saturation * r / 255.0 + r)
//   cy = trunc(sin(theta) * saturation * r / 255.0 + r)
// with the products taken left to right in doubles; a result beyond the
// int32_t range is clamped into it. The cross's arms reach 8 pixels either
// side, so a caller forming cx - 8 or cx + 8 should do it in 64 bits (or
// rely on cx being near the control, as it is for colours in range).
void WheelCursorCentre(int32_t hue, int32_t saturation, int32_t h,
                       int32_t* cx, int32_t* cy);

// Line of the value marker on a bar h lines high: h - (value * h) / 255.
// Value 0 puts it on line h, one below the bar's last line; 255 on line 0.
int32_t ValueCursorY(int32_t value, int32_t h);

// Column of a channel marker on a bar w pixels wide: ((w - 1) * level) / 255.
// Level 0 puts it at column 0, 255 at column w - 1.
int32_t ChannelCursorX(int32_t level, int32_t w);

// --- Labels -------------------------------------------------------------------

constexpr int32_t kPickerLabelCount = 6;
// Room for the longest label ("H:-2147483648") and its terminating zero.
constexpr int32_t kPickerLabelSize = 16;

// Formats the six labels in the order of their control ids 105 to 110:
//   [0] 105 "H:%3d" hue in degrees, unscaled
//   [1] 106 "S:%3d" saturation * 100 / 255
//   [2] 107 "V:%3d" value * 100 / 255
//   [3] 108 "R:%3d" red * 100 / 255
//   [4] 109 "G:%3d" green * 100 / 255
//   [5] 110 "B:%3d" blue * 100 / 255
// All divisions are integer (toward zero); every number but the hue is in
// per cent.
void FormatPickerLabels(const PickerColour& colour,
                        char labels[kPickerLabelCount][kPickerLabelSize]);
