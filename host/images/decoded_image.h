// What decoding gives: the picture and the file's account of itself, from
// whichever decoder read it.
#pragma once

#include <cstdint>
#include <string>

#include "host/images/container_info.h"
#include "host/images/image.h"

struct DecodedImage {
  Image image;
  ContainerInfo container;  // the file's own account of itself
  uint32_t frames = 1;
  Resolution resolution;  // as the file states it
  // Reading failed because this build does not read the file's format (a
  // known one: HEIC without the system's codec, say).
  bool notRead = false;
};

// The plug-in takes the width as a 32-bit count and allocates 3 × width +
// 100 bytes; the host's rows are at most 4 × width bytes.
constexpr uint32_t kMaxDecodedSide = 0x7FFFFFFF / 4;

// What a run reads of a file at most: `maxPixels` pixels, and (where the
// output's format bounds it) `largestSide` across and down, both judged
// from the header before anything is decoded. A file beyond largestSide is
// refused with its size in `container` (sizeKnown), for the run to say
// which output cannot hold it.
struct DecodeLimits {
  uint64_t maxPixels = 0;
  uint32_t largestSide = 0;  // 0: no bound
};
// The reason a decoder gives for a file beyond largestSide.
constexpr char kBeyondTheOutputsBound[] = "it is larger than its output holds";

// Whether a picture of width × height may be decoded: at most `maxPixels`
// pixels and at most kMaxDecodedSide across and down. `why` says what is
// wrong, in words, without the file's name.
bool CheckDecodedSize(uint64_t width, uint64_t height, uint64_t maxPixels, std::string* why);

// Allocates the picture for a decoder, `why` saying so when memory runs
// out. `alpha` adds an opaque alpha plane.
bool AllocateDecoded(Image* image, uint32_t width, uint32_t height, bool alpha, std::string* why);

// For a decoder that wrote 4-byte BGRA pixels into `image->bgr` (sized
// 4 × pixels) beside an alpha plane it allocated: the pixels split into
// their 3-byte BGR and the plane, in place; the plane is dropped when every
// pixel is opaque.
void SplitBgra(Image* image);

// A 16-bit sample as the nearest 8-bit one, (v × 255 + 32767) / 65535, as
// every decoder of the host makes it (never the high byte alone).
constexpr uint8_t Round16To8(uint32_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }
