// JPEG files written by libjpeg-turbo, the same on every system: the
// quality on libjpeg's own scale, the chroma subsampling asked for (none by
// default, so that one-pixel coloured lines stay where they are), optimised
// Huffman tables, optionally progressive; the JFIF density exactly as the
// picture's resolution says, and the metadata segments after it. Baseline
// pictures are encoded in strips on every processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/container_info.h"
#include "host/images/encode_options.h"
#include "host/images/image.h"
#include "host/images/metadata_embed.h"
#include "host/images/stage_progress.h"

// The largest width or height a JPEG frame can hold, as libjpeg allows it.
constexpr int32_t kJpegMaxSide = 65500;

// The JFIF density fields (units 0: an aspect ratio or nothing; 1: per inch;
// 2: per centimetre) that say `resolution`. Pixels per metre become per
// centimetre, rounded; a picture without a resolution gets units 0 and 1:1,
// which in JFIF means no density.
struct JfifDensity {
  uint8_t units = 0;
  uint16_t x = 1;
  uint16_t y = 1;
};
JfifDensity JfifDensityOf(const Resolution& resolution);

// A baseline picture is cut into strips of whole MCU rows (8 or, with
// 4:2:0, 16 pixel rows), each of about kJpegStripPixels, at most
// kJpegMostRestartMcus MCUs: the MCU rows of each strip of a picture
// `width` pixels wide. The width alone decides, so that the file's bytes
// are the same on every machine and for any number of threads.
constexpr uint64_t kJpegStripPixels = 1 << 18;
constexpr uint64_t kJpegMostRestartMcus = 65535;
uint32_t JpegStripMcuRows(int32_t width, ChromaSubsampling subsampling);

// Encodes `image` (its alpha ignored: the caller lays it over a colour
// first) with `options`' quality, subsampling and progressive choice, the
// density of `resolution` and `segments` written in their order after the
// JFIF segment. Huffman tables optimised for the whole picture. A baseline
// picture of more than one strip is encoded strip by strip on up to
// `options.threads` threads (0: the processors), each strip a restart
// interval; it decodes to exactly the pixels of the picture encoded in one
// piece. A progressive picture, or one of one strip, is encoded in one
// piece. `progress` hears of the rows (of both passes, in strips) on the
// calling thread. In strips it holds, besides the picture, the file and the strips
// at work or waiting to be appended to it, never the picture's
// coefficients. `mcuRowsPerStrip` other than 0 replaces JpegStripMcuRows'
// choice (for tests; limited to what a restart interval holds). False with
// the reason in words when libjpeg refuses or memory runs out.
bool WriteJpeg(const Image& image, const EncodeOptions& options, const Resolution& resolution,
               const std::vector<JpegSegmentData>& segments, const StageProgress& progress, std::vector<uint8_t>* bytes,
               std::string* why, uint32_t mcuRowsPerStrip = 0);

// The same as the format table calls it: the metadata as segments (none
// when null).
bool WriteJpegFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why);
