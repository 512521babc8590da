// WebP files written by libwebp: lossless unless asked otherwise, so that
// the grid's one-pixel lines stay exact. --near-lossless makes it
// near-lossless at that level (smaller, the lines still within a step or
// two of their colour); a quality makes it lossy VP8 (always 4:2:0) as cwebp
// -q does, with the sharp RGB to YUV conversion: smaller still, but a
// one-pixel coloured line shares its colour with its neighbours, as in a
// 4:2:0 JPEG.
// The colour profile, EXIF and XMP go into their chunks (libwebp's mux).
// Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"

// WebP stores each side in 14 bits.
constexpr int32_t kMaxWebpSide = 16383;

// libwebp's lossless effort (its quality, 0 to 100) and method (0 to 6)
// for the default: chosen by measurement against cwebp -lossless (effort
// 75, method 4) on a 24-megapixel photograph (docs/performance.md).
constexpr float kLosslessEffort = 25;
constexpr int kLosslessMethod = 2;

// Encodes the request's image (with its alpha plane, when it has one) into
// `bytes`: lossless by default; near-lossless at options.nearLossless when
// it is given; VP8 at options.jpegQuality when options.qualityGiven or
// options.jpegSubsampling is 4:2:2 or 4:2:0. The metadata may be null.
// Tells the request's progress libwebp's percentage. False with the reason
// in words when the image is too large for WebP or memory runs out.
bool WriteWebpFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why);
