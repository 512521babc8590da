// How an output is to be encoded: the format and the choices of its
// encoder, as the command line set them.
#pragma once

#include "host/images/image_format.h"

enum class ChromaSubsampling { k444, k422, k420 };

constexpr int kDefaultJpegQuality = 95;
// What an AVIF is written at unless --quality says otherwise, on the same
// 1..100 scale: its one-pixel lines within the default JPEG's error
// (host/images/avif_test.cpp measures it).
constexpr int kDefaultAvifQuality = 88;
// zlib's levels, 0 (stored) to 9; what the PNG writer uses unless told.
constexpr int kDefaultPngLevel = 6;

struct EncodeOptions {
  OutputFormat format = OutputFormat::kPng;
  int jpegQuality = kDefaultJpegQuality;  // 1..100, libjpeg's scale
  // Whether --quality was given: a WebP is then lossy VP8 at jpegQuality,
  // and lossless without it; an AVIF is at jpegQuality, and at its own
  // default without it.
  bool qualityGiven = false;
  // --near-lossless: a WebP coded losslessly after libwebp's near-lossless
  // adjustment at this level (100 none, 0 the most); -1 when not given.
  int nearLossless = -1;
  ChromaSubsampling jpegSubsampling = ChromaSubsampling::k444;
  bool jpegProgressive = false;
  int pngLevel = -1;  // 0..9; -1 for the writer's own choice
  // Threads one encoding may use (the PNG and JPEG writers' strips): 0 for
  // every processor, as for a single image; a batch with several images in
  // work at once gives each its share. The bytes written do not depend on
  // it.
  unsigned threads = 0;
};

