// Any bytes through the host's WebP path: the container scan, then, where
// it finds a whole WebP, libwebp's decoding into the host's picture.
//
// Input layout: the whole input is the file.
// Seeds: make_seeds.py has cwebp, img2webp and webpmux (Debian's webp
// package) make small lossy, lossless, alpha, animated files and one with a
// profile, EXIF and XMP.
//
// What must hold: nothing is read past the bytes given (ASan) and memory
// stays within the pixels allowed (libFuzzer's limit); a refusal says why;
// a picture read is the size the scan found, 3 bytes a pixel, with an
// alpha plane only where some pixel is not opaque, and at least one frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "host/images/container.h"
#include "host/images/webp_reader.h"

// Small enough for libFuzzer's memory limit with every copy libwebp makes.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage decoded;
  decoded.container = ScanContainer(data, size);
  const ContainerInfo& scan = decoded.container;
  if (scan.container != Container::kWebp || scan.soundness != Soundness::kWhole) return 0;
  FUZZ_CHECK(scan.sizeKnown);
  std::string why;
  if (!ReadWebp({data, size, kMaxPixels, StageProgress()}, &decoded, &why)) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  const Image& image = decoded.image;
  FUZZ_CHECK(static_cast<uint32_t>(image.width) == scan.width && static_cast<uint32_t>(image.height) == scan.height);
  FUZZ_CHECK(image.bgr.size() == 3 * image.Pixels());
  FUZZ_CHECK(image.alpha.empty() || (image.alpha.size() == image.Pixels() &&
                                     std::any_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a != 255; })));
  FUZZ_CHECK(decoded.frames >= 1);
  return 0;
}
