// Any bytes through the host's PNG reader, after the container scan as the
// host runs it: the input is the file.
//
// What must hold: no fault under the sanitizers; a picture read has the
// header's size, 3 bytes a pixel and an alpha plane of one byte a pixel or
// none, and only when some pixel is not opaque; a refusal says why in
// words; the same bytes give the same picture, or the same words, twice
// (nothing of the process's memory reaches a picture).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/images/container.h"
#include "host/images/png_reader.h"

namespace {

// Small pictures only, so that a run tries many files.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "check failed at %s\n", what);
    abort();
  }
}

bool Decode(const uint8_t* data, size_t size, DecodedImage* decoded, std::string* why) {
  decoded->container = ScanContainer(data, size);
  return ReadPng({data, size, kMaxPixels, StageProgress()}, decoded, why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage first, second;
  std::string why, again;
  const bool read = Decode(data, size, &first, &why);
  Check(Decode(data, size, &second, &again) == read, "the same answer twice");
  if (!read) {
    Check(!why.empty(), "a refusal in words");
    Check(why == again, "the same words twice");
    return 0;
  }
  const Image& image = first.image;
  Check(image.width > 0 && image.height > 0 && image.Pixels() <= kMaxPixels, "the size");
  Check(image.bgr.size() == 3 * image.Pixels(), "3 bytes a pixel");
  Check(image.alpha.empty() || image.alpha.size() == image.Pixels(), "the alpha plane");
  Check(image.alpha.empty() || HasTransparency(image), "an alpha plane only with transparency");
  Check(image.bgr == second.image.bgr && image.alpha == second.image.alpha, "the same picture twice");
  return 0;
}
