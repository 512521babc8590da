// How each format's files begin, as the format table's rows test them.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "host/images/container_parts.h"
#include "host/images/tiff_reader.h"

namespace container_scan {

namespace {

// Whether an ISO base media file (HEIF and AVIF are) names `brands` as its
// major brand or among its compatible ones, in its leading `ftyp` box.
bool HasBrand(const uint8_t* data, size_t size, std::initializer_list<const char*> brands) {
  if (size < 16 || memcmp(data + 4, "ftyp", 4) != 0) return false;
  const size_t box = std::min<size_t>(Be32(data), size);
  for (size_t at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {  // the major brand, then past the minor version
    for (const char* brand : brands) {
      if (memcmp(data + at, brand, 4) == 0) return true;
    }
  }
  return false;
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) { return StartsWith(data, size, kPngSignature, 8); }

bool IsJpeg(const uint8_t* data, size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

bool IsGif(const uint8_t* data, size_t size) {
  return StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6);
}

bool IsBmp(const uint8_t* data, size_t size) { return StartsWith(data, size, "BM", 2); }

bool IsTiffFile(const uint8_t* data, size_t size) { return IsTiff(data, size); }

bool IsWebp(const uint8_t* data, size_t size) {
  return StartsWith(data, size, "RIFF", 4) && size >= 12 && memcmp(data + 8, "WEBP", 4) == 0;
}

bool IsAvif(const uint8_t* data, size_t size) { return HasBrand(data, size, {"avif", "avis"}); }

bool IsHeif(const uint8_t* data, size_t size) {
  return !IsAvif(data, size) && HasBrand(data, size, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"});
}

}  // namespace container_scan
