#include "host/images/decoded_image.h"

#include <new>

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
