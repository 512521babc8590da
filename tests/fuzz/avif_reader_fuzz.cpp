// Any bytes through the host's AVIF path: the container scan, then, where
// it finds a whole AVIF, libavif's parse and dav1d's decoding into the
// host's picture, with the limits --max-pixels sets.
//
// Input layout: the whole input is the file.
// Seeds: make_seeds.py has avifenc (Debian's libavif-bin) make small files
// of 8 and 10 bits, 4:2:0, 4:4:4 and monochrome, with alpha, rotated and
// mirrored, with a profile, EXIF and XMP, and a sequence of two frames.
//
// What must hold: nothing is read past the bytes given (ASan) and memory
// stays within the pixels allowed (libFuzzer's limit); a refusal says why;
// a picture read is within the pixels allowed, 3 bytes a pixel, with an
// alpha plane only where some pixel is not opaque, at least one frame and
// an orientation of 1 to 8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "host/images/avif_reader.h"
#include "host/images/container.h"

// Small enough for libFuzzer's memory limit with the planes libavif and
// dav1d allocate.
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage decoded;
  decoded.container = ScanContainer(data, size);
  const ContainerInfo& scan = decoded.container;
  if (scan.container != Container::kAvif || scan.soundness != Soundness::kWhole) return 0;
  std::string why;
  // The size the file claims is checked first, as the host does.
  if (scan.sizeKnown && !CheckDecodedSize(scan.width, scan.height, kMaxPixels, &why)) return 0;
  if (!ReadAvif({data, size, kMaxPixels, StageProgress()}, &decoded, &why)) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  const Image& image = decoded.image;
  FUZZ_CHECK(image.width > 0 && image.height > 0 && image.Pixels() <= kMaxPixels);
  FUZZ_CHECK(image.bgr.size() == 3 * image.Pixels());
  FUZZ_CHECK(image.alpha.empty() || (image.alpha.size() == image.Pixels() &&
                                     std::any_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a != 255; })));
  FUZZ_CHECK(decoded.frames >= 1);
  const int orientation = decoded.container.metadata.containerOrientation;
  FUZZ_CHECK(orientation >= 1 && orientation <= 8);
  return 0;
}
