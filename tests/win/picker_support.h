// Helpers of the test programs that open the colour picker.
#pragma once

#include <string>

#include "picker/picker_colour.h"

// The picker's caption "色選択" in code page 932, as the ANSI calls see it.
extern const char kPickerCaption[];

// The colour as "rgb (r, g, b) hsv (h, s, v)": colours compared through it
// show all six values when they differ.
std::string DescribeColour(const PickerColour& colour);
