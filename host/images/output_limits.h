// The largest pictures the output formats hold as the host writes them: one
// place for each format's bound, which the writers hold to and the run
// checks from the input's header, before anything is decoded.
#pragma once

#include <cstdint>
#include <string>

#include "host/images/output_format.h"

constexpr uint32_t kJpegLargestSide = 65500;  // libjpeg's JPEG_MAX_DIMENSION
constexpr uint32_t kWebpLargestSide = 16383;  // 14 bits a side
constexpr uint32_t kGifLargestSide = 65535;   // 16 bits a side

// The most pixels across and down a file of `format` holds; 0 where the
// host's pictures never reach the format's bound.
uint32_t LargestOutputSide(OutputFormat format);

// Why a picture of width × height cannot be written as `format` ("a WebP
// file holds at most 16383 pixels across and down, and this image is
// 16384 × 2"), or "" when it can. The bounds are the same across and down,
// so a picture turned upright fits as the stored one does.
std::string OutputSizeRefusal(OutputFormat format, uint64_t width, uint64_t height);
