// Centre a window on the screen.
//
// CentreWindow (Win32 side) reads the window's outer rectangle, asks for the
// screen size (SM_CXSCREEN, SM_CYSCREEN) and moves the window, keeping its
// size, to the origin computed here.
#pragma once

#include <cstdint>

// x = (screenWidth + left - right) / 2, y = (screenHeight + top - bottom) / 2,
// in 64 bits with the division truncating toward zero (a window wider than
// the screen gets a negative x). A result beyond the int32_t range, which only
// absurd rectangles produce, is clamped into it.
void CentredOrigin(int32_t screenWidth, int32_t screenHeight, int32_t left,
                   int32_t top, int32_t right, int32_t bottom, int32_t* x,
                   int32_t* y);
