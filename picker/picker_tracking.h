// Arithmetic of the colour picker's pointer tracking: which button keeps a
// tracking loop going, which colour the pointer picks on the disc or on a bar
// while that button is held, and the steps that apply it to a PickerColour.
//
// The Win32 tracking loops read the pointer in the control's client
// coordinates (q) once a pass and call one step function. Because the markers
// at the old place must be erased before the colour changes, a loop works on a
// copy:
//
//   PickerColour next = *colour;
//   if (ValueStep(&next, q.y, h)) {
//     ToggleMarkers(dialog, *colour);   // erase where the old colour drew them
//     *colour = next;
//     ToggleMarkers(dialog, *colour);   // draw at the new place
//     UpdatePickerLabels(dialog, *colour);
//     ...and the swatch
//   }
//
// Every function is defined for any int32_t arguments (sizes of 0, 1 or below
// included); the guards are described at each function. The step functions
// expect a colour whose fields lie in their ranges (picker_colour.h).
#pragma once

#include <cstdint>

#include "picker/picker_colour.h"

// Virtual-key codes of the two main mouse buttons, as GetAsyncKeyState takes
// them (VK_LBUTTON and VK_RBUTTON; the Windows layer checks that they agree).
constexpr int32_t kLeftButtonKey = 0x01;
constexpr int32_t kRightButtonKey = 0x02;

// The key that tells a tracking loop whether the user still holds the button
// that pressed on the disc or a bar. GetAsyncKeyState reads the physical
// buttons, while the press arrives as WM_LBUTTONDOWN from whichever button is
// primary: with the buttons swapped (SM_SWAPBUTTON, as left-handed users set
// it) that is the physical right button, and watching the left one would end
// the loop before its first pass.
int32_t PrimaryButtonKey(bool buttonsSwapped);

// Hue under a pointer at (dx, dy) from the disc's centre, by its angle, as
// the disc is painted: 180 right of the centre and at the centre itself, 90
// above, 270 below, 360 on the line left of it. Always 0..360.
int32_t TrackHue(int32_t dx, int32_t dy);

// Saturation under a pointer at (dx, dy) from the centre of a disc of radius
// r, by its distance: 0 at the centre, 254 at most inside the disc, and 255 —
// full colour, which no disc pixel shows — at and beyond the rim, so that a
// drag out of the disc reaches the pure hue. A disc of radius 0 or below has
// its rim on its centre, so every point gives 255.
int32_t TrackSaturation(int32_t dx, int32_t dy, int32_t r);

// Value under client line qy of the value bar, h lines high: 255 on the top
// line, 0 on the bottom line, evenly between, the clamped end beyond them. A
// bar of one line (or of none, h <= 0) answers as it is painted
// (ValueBarGrey): 255 for qy <= 0, 0 below.
int32_t TrackValue(int32_t qy, int32_t h);

// Level under client column qx of a channel bar w pixels wide: 0 at the
// left column, 255 at the right one, evenly between, clamped beyond them. A
// bar of one column (or of none, w <= 0) answers as it is painted
// (ChannelBarLevel): 0 for qx <= 0, 255 right of it.
int32_t TrackChannel(int32_t qx, int32_t w);

// One pass of the disc loop with the pointer at (dx, dy) from the centre of a
// disc of radius r: hue = TrackHue, saturation = TrackSaturation, a value of 0
// becomes 255 (otherwise it stays), then red, green, blue = HsvToRgb. Returns
// whether any field changed.
//
// The disc loop's skip rule is not here: the loop skips a pass when the
// pointer has not moved since the last one (the last position starting as
// (-1, -1)), and runs the marker, label and swatch sequence on every pass in
// which it moved, whatever this returns. (A pass that changes nothing toggles
// the markers twice at the same place, which leaves them as they were.)
bool WheelStep(PickerColour* colour, int32_t dx, int32_t dy, int32_t r);

// One pass of the value bar loop: v = TrackValue(qy, h). When v equals the
// colour's value, nothing changes and the result is false (the pass is
// skipped); otherwise value = v, red, green, blue = HsvToRgb, and true.
bool ValueStep(PickerColour* colour, int32_t qy, int32_t h);

// One pass of a channel bar loop (kChannelRed, kChannelGreen, kChannelBlue):
// c = TrackChannel(qx, w). When c equals that channel's level (or the channel
// number is none of the three), nothing changes and the result is false;
// otherwise the channel = c, hue, saturation, value = RgbToHsv, and true.
// So dragging red to 0 when it is 0 already keeps hue and saturation, as a
// black reached through the value bar has them.
bool ChannelStep(PickerColour* colour, int32_t channel, int32_t qx,
                 int32_t w);
