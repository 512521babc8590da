/*
 * Near-lossless wins over a quality given with it; otherwise a quality, or any subsampling but
 * k444, makes the file lossy, and neither leaves it lossless.
 */
#include "host/images/webp_writer_choice.h"

WebpKind WebpKindOf(const EncodeOptions& options) {
  if (options.nearLossless >= 0) return WebpKind::kNearLossless;
  if (options.qualityGiven || options.jpegSubsampling != ChromaSubsampling::k444) return WebpKind::kLossy;
  return WebpKind::kLossless;
}

const char kLossyWebpWarning[] =
    "lossy WebP (VP8) keeps the colour at half the resolution across and down, so coloured one-pixel lines soften "
    "(leave out --quality for lossless, or use --near-lossless N)";
