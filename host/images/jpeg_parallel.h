// A baseline JPEG with restart markers decoded by libjpeg-turbo in pieces
// of whole MCU rows, on several threads at once, each piece straight into
// its rows of the picture (see jpeg_pieces.h for where the file is cut).
// Every pixel is the one the file decoded in one pass gives: the IDCT and
// the colour conversion never reach across an MCU row, and the rows the
// chroma upsampling reads beyond a piece are decoded, as real rows, from
// its neighbours' intervals. Besides the picture, each thread holds one
// decoder and a band of rows it throws away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/images/image.h"
#include "host/images/stage_progress.h"

struct JpegPieceOptions {
  unsigned threads = 0;       // 0: the processors (and none of this on one)
  uint32_t cutsPerPiece = 0;  // places to cut per piece; 0: a few pieces per thread
};

// Decodes `data` in pieces into `image` (top-down BGR, no alpha plane),
// telling `progress` (on the calling thread) the rows done as pieces end.
// False, with no picture, when the file cannot be cut (jpeg_pieces.h), is
// larger than `maxPixels`, or any piece meets anything but clean data (a
// warning, an error, memory running out): the caller then reads the file
// in one pass, which gives its own answer.
bool ReadJpegInPieces(const uint8_t* data, size_t size, uint64_t maxPixels, const JpegPieceOptions& options,
                      const StageProgress& progress, Image* image);
