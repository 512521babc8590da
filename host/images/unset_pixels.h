// Pixels a file leaves undefined (an RLE bitmap's jumps and rows ended
// early), for which the system's decoder gives whatever memory held: made
// transparent black, as browsers show them, so that nothing of the
// process's memory reaches an output.
#pragma once

#include <vector>

#include "host/images/container_info.h"
#include "host/images/image.h"

// Clips each block to the picture. Throws std::bad_alloc (the alpha plane).
void ClearUnsetPixels(const std::vector<PixelBlock>& blocks, Image* image);
