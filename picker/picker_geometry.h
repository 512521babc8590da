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
// The disc fills the height of its control: radius h / 2, centre (r, r),
// whatever the width. The hue follows the angle round the centre, growing
// clockwise on the screen (90 above the centre, 180 right of it, 270 below,
// 360 left of it); the saturation follows the distance, from 0 at the centre
// to 254 at the rim, so that no disc pixel is fully saturated. Pixels outside
// are drawn as HsvToRgb(hue, saturation, 255).

// Where pixel (x, y) falls on a disc of radius r: inside, its hue and
// saturation; outside (and everywhere when r <= 0: no disc) *inside is false
// and both are 0. The cap at 254 also holds for radii so large (beyond 2^26)
// that the squared distance no longer converts to a double exactly.
void DiscPixel(int32_t x, int32_t y, int32_t r, int32_t* hue,
               int32_t* saturation, bool* inside);

// Renders line y of the disc area of a control h pixels high into a BgrRow of
// width pixels (nothing for width <= 0). r = h / 2; when r is 0 or below,
// every pixel is grey.
void RenderDiscRow(uint8_t* row, int32_t width, int32_t y, int32_t h);

// --- Value bar (control 101) -------------------------------------------------

// Grey of line y of a bar h lines high: white at the top line, black at the
// bottom line h - 1, evenly between. Lines outside the bar give the clamped
// end values (0..255). A bar of one line (or of none, h <= 0) has no span to
// divide: the line y <= 0 is white, anything below is black.
int32_t ValueBarGrey(int32_t y, int32_t h);

// Renders line y of the value bar: width pixels of ValueBarGrey(y, h).
void RenderValueBarRow(uint8_t* row, int32_t width, int32_t y, int32_t h);

// --- Channel bars (controls 102 red, 103 green, 104 blue) ------------------

// Level of column x of a bar w pixels wide: 0 at the left, 255 at the right
// column w - 1, evenly between, clamped to 0..255 outside the bar. A bar of
// one column (or of none, w <= 0): x <= 0 is 0, anything right of it 255.
int32_t ChannelBarLevel(int32_t x, int32_t w);

// Renders the row of a channel bar (every line of the bar is the same):
// pixel x has ChannelBarLevel(x, width) in the chosen channel (kChannelRed:
// byte 3x + 2, kChannelGreen: 3x + 1, kChannelBlue: 3x) and 0 in the other
// two. Any other channel number gives a black row.
void RenderChannelBarRow(uint8_t* row, int32_t width, int32_t channel);

// --- Markers ------------------------------------------------------------------

// Centre of the disc's cross for a colour on a disc control h pixels high:
// the point whose angle and distance the disc gives that hue and saturation
// (the inverse of DiscPixel, up to the truncation of the pixel grid). A
// result beyond the int32_t range is clamped into it; the cross's arms reach
// 8 pixels either side, so a caller forms cx - 8 and cx + 8 in 64 bits.
void WheelCursorCentre(int32_t hue, int32_t saturation, int32_t h,
                       int32_t* cx, int32_t* cy);

// Line of the value marker on a bar h lines high. Value 255 puts it on line
// 0; value 0 on line h, one below the bar's last line, where it cannot be
// seen: a black colour shows no value marker.
int32_t ValueCursorY(int32_t value, int32_t h);

// Column of a channel marker on a bar w pixels wide: level 0 at column 0,
// 255 at column w - 1.
int32_t ChannelCursorX(int32_t level, int32_t w);

// --- Labels -------------------------------------------------------------------

constexpr int32_t kPickerLabelCount = 6;
// Room for the longest label ("H:-2147483648") and its terminating zero.
constexpr int32_t kPickerLabelSize = 16;

// Formats the six labels in the order of their control ids 105 to 110 (H,
// S, V, R, G, B): a letter, a colon and a number right-aligned in three
// places, the hue in degrees and everything else in whole per cent.
void FormatPickerLabels(const PickerColour& colour,
                        char labels[kPickerLabelCount][kPickerLabelSize]);
