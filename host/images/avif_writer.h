// AVIF files written by libavif over aom's AV1 encoder: 4:4:4 unless half
// the colour resolution is asked for, at a quality whose one-pixel lines
// stay within the default JPEG's error, lossless at quality 100 (4:4:4);
// alpha lossless beside the colour; the colour profile, EXIF and XMP in
// their items; the orientation of pixels kept as stored in its rotation and
// mirror boxes. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"

// aom's speed preset (0 slowest to 10 fastest) the writer uses, and the
// most threads it gives aom's row-based multithreading (which gains nothing
// past them): measured on an 8000 x 6000 photograph (docs/performance.md).
constexpr int kAvifSpeed = 8;
constexpr unsigned kAvifMaxThreads = 8;

// AV1's quantizer (0 best to 63 worst) for a quality of 1 to 100.
int AvifQuantizer(int quality);

// AV1 codes each side in 16 bits.
constexpr int64_t kMaxAvifSide = 65536;

// Encodes the request's image (with its alpha plane, when it has one) into
// `bytes`, at options.jpegQuality when options.qualityGiven (else at
// kDefaultAvifQuality, encode_options.h), with options.jpegSubsampling's
// colour resolution, on options.threads threads (0: every processor; at
// most kAvifMaxThreads). The metadata may be null. False with the reason
// in words when memory runs out or libavif refuses. libavif tells nothing
// while it is in a stage, so the progress hears the stages done: the
// colour conversion, the AV1 encoding, the file put together.
bool WriteAvifFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why);
