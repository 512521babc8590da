/*
 * Gives each format's largest side and words the refusal for a picture that exceeds it.
 */
#include "host/images/output_limits.h"

#include "host/images/image.h"

uint32_t LargestOutputSide(OutputFormat format) {
  switch (format) {
    case OutputFormat::kJpeg: return kJpegLargestSide;
    case OutputFormat::kWebp: return kWebpLargestSide;
    case OutputFormat::kGif: return kGifLargestSide;
    default: return 0;
  }
}

std::string OutputSizeRefusal(OutputFormat format, uint64_t width, uint64_t height) {
  const uint32_t side = LargestOutputSide(format);
  // Without the test for 0, formats with no bound would refuse every picture with pixels. The
  // bound itself still fits: JPEG takes 65500 × 1 but not 65501 × 1.
  if (side == 0 || (width <= side && height <= side)) return "";
  return std::string("a ") + FormatTitle(format) + " file holds at most " + std::to_string(side) +
         " pixels across and down, and this image is " + SizeText(static_cast<int64_t>(width), static_cast<int64_t>(height));
}
