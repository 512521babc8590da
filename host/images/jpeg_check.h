// Whether a JPEG's image data can make the whole picture its frame claims.
// A file cut short and closed with an end-of-image marker is well formed as
// a list of segments, and a decoder paints what is missing grey; these
// checks find it before the decoder allocates the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/container.h"

// From the frame header and the size of the scans' data alone: whether the
// data is too short for the frame. Every 8 × 8 block of a sequential
// Huffman-coded frame takes at least two bits (a DC code and an end-of-block
// code), every block of a progressive one at least one (its first DC scan),
// so a few hundred bytes cannot hold 16000 × 16000 pixels. Frames coded
// otherwise (arithmetic, lossless, hierarchical) are not judged here.
bool JpegDataTooShort(const uint8_t* data, size_t size);

// The bound above, then a pass of libjpeg over the data at one eighth of the
// size (only each block's first coefficient is transformed, the Huffman data
// is still read to the end): a scan that ends before its last block is
// kTruncated ("the file is truncated"), a restart marker out of turn (blocks
// lost in between) kCorrupt. A file libjpeg cannot read at all is left
// to the system's decoder (kWhole), which says what it makes of it.
Soundness CheckJpegData(const uint8_t* data, size_t size, std::string* problem);
