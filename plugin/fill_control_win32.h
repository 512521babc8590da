// Fills a control's whole client area with one solid colour: the colour
// swatches of both dialogs.
#pragma once

#include <windows.h>

#include <cstdint>

// The rectangle from (0, 0) to the client area's (right, bottom), filled with
// a solid brush that is deleted again; the device context is released.
void FillControl(HWND control, uint32_t colour);
