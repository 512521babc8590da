// Helpers of the test programs that open the colour picker.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "picker/picker_colour.h"

// The picker's caption "色選択" in code page 932, as the ANSI calls see it.
extern const char kPickerCaption[];

// The colour as "rgb (r, g, b) hsv (h, s, v)": colours compared through it
// show all six values when they differ.
std::string DescribeColour(const PickerColour& colour);

// How many colours the picker's five gradient controls show on screen, in
// control order (disc, value bar, red, green and blue bars): hundreds where a
// gradient is drawn, a handful where only the control's own fill and the
// markers are.
std::vector<size_t> GradientColourCounts(HWND picker);
