/*
 * Checks a picture's size, allocates it, and turns 4-byte decoder output into the picture's own
 * layout. The size check allocates nothing, so it can run on header values alone. Allocation turns
 * std::bad_alloc into a false return and leaves the picture empty.
 */
#include "host/images/decoded_image.h"

#include <new>
#include <vector>

bool CheckDecodedSize(uint64_t width, uint64_t height, uint64_t maxPixels, std::string* why) {
  if (width * height > maxPixels) {
    *why = "it is " + SizeText(width, height) + " pixels (" + std::to_string(width * height) +
           "), more than --max-pixels allows (" + std::to_string(maxPixels) + ")";
    return false;
  }
  if (width > kMaxDecodedSide || height > kMaxDecodedSide) {
    *why = "it is " + SizeText(width, height) + " pixels, wider or taller than the plug-in can take";
    return false;
  }
  return true;
}

bool AllocateDecoded(Image* image, uint32_t width, uint32_t height, bool alpha, std::string* why) {
  try {
    ResizeImage(image, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (alpha) AddAlphaPlane(image);
  } catch (const std::bad_alloc&) {
    *image = Image();
    *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
    return false;
  }
  return true;
}

// Front to back in place: each pixel's new place is never after its old one.
void SplitBgra(Image* image) {
  const size_t pixels = image->Pixels();
  uint8_t* bytes = image->bgr.data();
  uint8_t* alpha = image->alpha.data();
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* from = bytes + 4 * i;
    uint8_t* to = bytes + 3 * i;
    const uint8_t a = from[3];
    // Ascending order matters: pixel 1 moves from bytes 4, 5, 6 to 3, 4, 5, so going backwards
    // would overwrite byte 5 before it is read.
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
    alpha[i] = a;
    opaque = opaque && a == 255;
  }
  image->bgr.resize(3 * pixels);
  // Swapping with an empty vector also releases the memory, which clear() need not do.
  if (opaque) std::vector<uint8_t>().swap(image->alpha);
}
