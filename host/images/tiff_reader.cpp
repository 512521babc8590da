/*
 * Walks a directory's 12-byte entries for tags 282, 283 and 296 and turns them into a Resolution,
 * either for a directory the caller has found or for an EXIF block's first one.
 */
#include "host/images/tiff_reader.h"

// Reads the entries unchecked, so callers must pass a directory that HasDirectory accepts.
Resolution TiffResolution(const TiffReader& tiff, uint64_t ifd) {
  double x = 0, y = 0;
  uint32_t unit = 2;  // inches, when the directory does not say
  bool haveX = false, haveY = false;
  for (uint16_t i = 0; i < tiff.U16(ifd); ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    switch (tiff.U16(entry)) {
      case 282: haveX = tiff.Rational(entry, &x); break;
      case 283: haveY = tiff.Rational(entry, &y); break;
      case 296: tiff.Value(entry, 0, &unit); break;
    }
  }
  // One axis missing, zero or malformed discards both.
  if (!haveX || !haveY) return {};
  switch (unit) {
    case 1: return {Resolution::Unit::kAspect, x, y};
    case 2: return {Resolution::Unit::kPerInch, x, y};
    case 3: return {Resolution::Unit::kPerCentimetre, x, y};
  }
  return {};
}

Resolution ExifResolution(const std::vector<uint8_t>& exif) {
  const TiffReader tiff(exif.data(), exif.size());
  if (!IsTiff(exif.data(), exif.size()) || !tiff.Has(0, 8)) return {};  // the header, with the directory's offset
  const uint64_t ifd = tiff.U32(4);
  return tiff.HasDirectory(ifd) ? TiffResolution(tiff, ifd) : Resolution{};
}
