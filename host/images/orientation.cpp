#include "host/images/orientation.h"

#include <cstring>
#include <utility>

namespace {

// sourceX = ax·x + bx·y + cx, sourceY = ay·x + by·y + cy for each
// orientation, with the stored size w × h.
struct Mapping {
  int64_t ax, bx, cx, ay, by, cy;
};

Mapping MappingFor(int orientation, int64_t w, int64_t h) {
  switch (orientation) {
    case 2: return {-1, 0, w - 1, 0, 1, 0};
    case 3: return {-1, 0, w - 1, 0, -1, h - 1};
    case 4: return {1, 0, 0, 0, -1, h - 1};
    case 5: return {0, 1, 0, 1, 0, 0};
    case 6: return {0, 1, 0, -1, 0, h - 1};
    case 7: return {0, -1, w - 1, -1, 0, h - 1};
    case 8: return {0, -1, w - 1, 1, 0, 0};
    default: return {1, 0, 0, 0, 1, 0};
  }
}

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// An XMP packet's tiff:Orientation of `value`, as an attribute or an
// element, rewritten to 1 (one digit for another: the packet keeps its size).
void MarkXmpUpright(std::string* xmp, int value) {
  const char digit = static_cast<char>('0' + value);
  for (const char* form : {"tiff:Orientation=\"", "tiff:Orientation='", "<tiff:Orientation>"}) {
    const std::string pattern = std::string(form) + digit;
    for (size_t at = xmp->find(pattern); at != std::string::npos; at = xmp->find(pattern, at + 1)) {
      (*xmp)[at + pattern.size() - 1] = '1';
    }
  }
}

}  // namespace

void OrientedSource(int orientation, int32_t width, int32_t height, int32_t x, int32_t y, int32_t* sourceX,
                    int32_t* sourceY) {
  const Mapping m = MappingFor(orientation, width, height);
  *sourceX = static_cast<int32_t>(m.ax * x + m.bx * y + m.cx);
  *sourceY = static_cast<int32_t>(m.ay * x + m.by * y + m.cy);
}

Image Oriented(const Image& stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  Image turned;
  if (SwapsSides(orientation)) {
    ResizeImage(&turned, stored.height, stored.width);
  } else {
    ResizeImage(&turned, stored.width, stored.height);
  }
  const int64_t w = stored.width;
  const Mapping m = MappingFor(orientation, stored.width, stored.height);
  // In pixels of the stored picture: the step for one column and for one
  // row of the turned one.
  const int64_t columnStep = m.ax + m.ay * w;
  const int64_t rowStep = m.bx + m.by * w;
  const bool alpha = !stored.alpha.empty();
  if (alpha) turned.alpha.resize(turned.Pixels());
  const uint8_t* source = stored.bgr.data();
  uint8_t* out = turned.bgr.data();
  uint8_t* outAlpha = turned.alpha.data();
  int64_t rowStart = m.cx + m.cy * w;
  for (int32_t y = 0; y < turned.height; ++y, rowStart += rowStep) {
    int64_t at = rowStart;
    for (int32_t x = 0; x < turned.width; ++x, at += columnStep, out += 3) {
      memcpy(out, source + 3 * at, 3);
      if (alpha) *outAlpha++ = stored.alpha[static_cast<size_t>(at)];
    }
  }
  return turned;
}

Resolution OrientedResolution(const Resolution& resolution, int orientation) {
  Resolution turned = resolution;
  if (SwapsSides(orientation)) std::swap(turned.x, turned.y);
  return turned;
}

std::string TurnUpright(Image* image, Resolution* resolution, Metadata* metadata) {
  const ExifOrientationTag tag = FindExifOrientation(metadata->exif);
  // A container's own rotation and mirror is the picture's orientation;
  // an EXIF orientation beside it only describes the same, and is marked 1.
  const int container = metadata->containerOrientation;
  const int value = container != 0 ? container : tag.found ? tag.value : 1;
  if (value == 1 && (!tag.found || tag.value == 1)) return "";
  if (value != 1) {
    *image = Oriented(*image, value);
    *resolution = OrientedResolution(*resolution, value);
  }
  const ExifUpright exif = ExifForUpright(&metadata->exif, static_cast<uint32_t>(image->width),
                                          static_cast<uint32_t>(image->height));
  MarkXmpUpright(&metadata->xmp, tag.found ? tag.value : value);
  if (container != 0) metadata->containerOrientation = 1;
  if (value == 1) return "";
  const std::string source = container != 0 ? "its rotation and mirror boxes, as EXIF orientation " : "EXIF orientation ";
  return "turned upright (" + source + std::to_string(value) + ")" +
         (exif.thumbnailDropped ? "; its EXIF thumbnail left out" : "");
}
