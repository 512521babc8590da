// PNG files decoded straight into the host's picture: every colour type,
// depths 1 to 16, palettes with tRNS, Adam7, by libspng row by row; 8-bit
// RGB without Adam7 or tRNS (most photographs) inflated at once by
// libdeflate into the picture's own buffer and unfiltered there. libspng is
// shown only the chunks that make the pixels (IHDR, PLTE, IDAT, IEND and any
// other critical chunk, which it refuses); the container scan reads the
// metadata, and tRNS is applied here. A critical chunk whose CRC is wrong
// refuses the file, an ancillary one (tRNS) is left out, as libpng does. A
// palette index past the palette refuses the file. 16-bit samples become 8
// bits by rounding (Round16To8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/codec_calls.h"

// Decodes the PNG of the request into decoded->image (BGR rows, plus an
// alpha plane only when a pixel is not opaque) and sets decoded->resolution
// and decoded->frames from decoded->container, which the container scan
// filled. False with `why` in words ("the file is corrupt (...)") when the
// file cannot be decoded or is larger than request.maxPixels. Tells
// request.progress of the rows as they are read.
bool ReadPng(const ReadRequest& request, DecodedImage* decoded, std::string* why);
