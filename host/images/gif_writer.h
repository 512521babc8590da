// GIF output written by the host itself: GIF89a, one frame, one global
// colour table, LZW compression.
//
// An image of at most 256 colours (the transparent colour counting as one)
// is written with exactly its own colours, every pixel exact. An image of
// more is quantised: a median cut (Heckbert's, over a histogram of 5 bits a
// channel, each palette entry the mean of the pixels of its box, or the
// box's own colour where one colour holds most of its pixels), then every
// pixel mapped to its nearest palette entry (squared RGB distance), without
// dithering, so that one-pixel lines stay one pixel wide. The same bytes come
// out on every system.
//
// Transparency: a pixel whose alpha is below 128 becomes the transparent
// colour (a Graphic Control Extension with its transparency flag); every
// other pixel is opaque with its own colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/gif_colours.h"
#include "host/images/image.h"
#include "host/images/stage_progress.h"

// GIF stores each side in 16 bits.
constexpr int32_t kGifLargestSide = 65535;

// Pixels with less alpha than this become the transparent colour.
constexpr int kGifOpaqueAlpha = 128;

// The comments written as comment extensions, at most this many bytes in
// all (whole comments, in order; empty ones are left out).
constexpr size_t kGifCommentBytes = 1u << 20;

GifColours CountGifColours(const Image& image);

// The notes a user is shown about a GIF output, e.g. "out.gif: the image has
// 1234 colours; GIF keeps 256: quantised (median cut, nearest colour, no
// dithering)"; nothing when every pixel is kept exactly.
std::vector<std::string> GifNotes(const GifColours& colours, const std::string& outputName);

// At most `count` colours (0xRRGGBB) for the opaque pixels of `image`, by
// median cut; fewer when the image has fewer distinct histogram cells.
std::vector<uint32_t> MedianCutPalette(const Image& image, size_t count);

// The LZW code stream of GIF image data (before it is cut into sub-blocks):
// a clear code first, codes of minCodeSize + 1 to 12 bits, a clear code each
// time the table fills, the end code last. Every index must be below
// 1 << minCodeSize (minCodeSize 2 to 8).
std::vector<uint8_t> GifLzw(const uint8_t* indices, size_t count, int minCodeSize);

// The whole file. False, with the reason in words, for an image that a GIF
// cannot hold (a side of 65536 pixels or more, or no pixels). *colours,
// when given, hears what the image's colours came to (for GifNotes);
// `progress` hears of the colours mapped and the codes written.
bool EncodeGif(const Image& image, const std::vector<std::string>& comments, std::vector<uint8_t>* gif,
               std::string* why, GifColours* colours = nullptr, const StageProgress& progress = StageProgress());

// The same as the format table calls it: the metadata's comments written,
// *findings told the colours.
bool WriteGifFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why);
