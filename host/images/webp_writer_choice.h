// Which WebP the writer makes for the options given, and the warning a run
// that writes lossy WebP gives once. Portable, without libwebp.
#pragma once

#include <string>

#include "host/images/encode_options.h"

enum class WebpKind {
  kLossless,      // the default: every pixel exact
  kNearLossless,  // --near-lossless N: lossless coding of pixels adjusted by at most a few steps
  kLossy,         // --quality N (or half the colour resolution asked for): VP8, as cwebp -q N
};

WebpKind WebpKindOf(const EncodeOptions& options);

// For a run whose outputs are lossy WebP: VP8 keeps the colour at half the
// resolution across and down, so that coloured one-pixel lines soften.
extern const char kLossyWebpWarning[];
