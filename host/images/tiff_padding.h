// What the encode side does to a TIFF the system's encoder wrote.
#pragma once

#include <cstdint>
#include <vector>

// Zeroes the up to three bytes that align a TIFF's first directory after
// the data before it. Wine's TIFF encoder leaves them as it found them in
// memory, so without this the same image could give different files.
// Anything that is not such a TIFF is left alone.
void ClearTiffPadding(std::vector<uint8_t>* tiff);
