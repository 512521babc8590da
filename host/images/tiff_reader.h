// TIFF structures, in either byte order: a TIFF file's, an EXIF block's
// (which is one), and what the scan and the encode side read of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/images/byte_order.h"
#include "host/images/container_info.h"

// A TIFF structure's header, in either byte order.
inline bool IsTiff(const uint8_t* data, size_t size) {
  return size >= 4 && (memcmp(data, "II*\0", 4) == 0 || memcmp(data, "MM\0*", 4) == 0);
}

// Reads a TIFF structure held in memory; Has says whether a read lies
// inside it, which every caller asks first.
class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size) : data_(data), size_(size), little_(size > 0 && data[0] == 'I') {}
  bool Has(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }
  bool little() const { return little_; }
  const uint8_t* At(uint64_t at) const { return data_ + at; }
  uint16_t U16(uint64_t at) const { return little_ ? Le16(data_ + at) : Be16(data_ + at); }
  uint32_t U32(uint64_t at) const { return little_ ? Le32(data_ + at) : Be32(data_ + at); }
  // Bytes of one value of a field type (0 for types this reader does not know).
  static uint32_t TypeSize(uint16_t type) {
    static const uint8_t kSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSize[type] : 0;
  }
  // Where the values of the entry at `entry` lie, and how many bytes they
  // take; false when the type is unknown or they are outside the file.
  bool Values(uint64_t entry, uint64_t* at, uint64_t* length) const {
    *length = static_cast<uint64_t>(U32(entry + 4)) * TypeSize(U16(entry + 2));
    *at = *length <= 4 ? entry + 8 : U32(entry + 8);
    return TypeSize(U16(entry + 2)) != 0 && Has(*at, *length);
  }
  // Value `index` of the entry at `entry` (SHORT or LONG); false when it is
  // outside the file.
  bool Value(uint64_t entry, uint32_t index, uint32_t* value) const {
    const uint16_t type = U16(entry + 2);
    const uint32_t count = U32(entry + 4);
    const uint32_t width = type == 3 ? 2 : 4;
    const uint64_t at = static_cast<uint64_t>(count) * width <= 4 ? entry + 8 : U32(entry + 8);
    const uint64_t where = at + static_cast<uint64_t>(index) * width;
    if (!Has(where, width)) return false;
    *value = width == 2 ? U16(where) : U32(where);
    return true;
  }
  // A RATIONAL entry's first value; false when it is none or zero.
  bool Rational(uint64_t entry, double* value) const {
    if (U16(entry + 2) != 5 || U32(entry + 4) < 1) return false;
    const uint64_t at = U32(entry + 8);
    if (!Has(at, 8) || U32(at + 4) == 0) return false;
    *value = static_cast<double>(U32(at)) / U32(at + 4);
    return *value > 0;
  }
  // The bytes of an entry's values as they lie in the file.
  bool Bytes(uint64_t entry, std::vector<uint8_t>* bytes) const {
    uint64_t at = 0, length = 0;
    if (!Values(entry, &at, &length)) return false;
    bytes->assign(data_ + at, data_ + at + length);
    return true;
  }
  // Whether the directory at `ifd` lies whole in the file.
  bool HasDirectory(uint64_t ifd) const { return Has(ifd, 2) && Has(ifd, 2 + 12ull * U16(ifd) + 4); }

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_;
};

// Resolution from a TIFF directory's XResolution, YResolution and
// ResolutionUnit (the TIFF's own, or an EXIF's first directory).
Resolution TiffResolution(const TiffReader& tiff, uint64_t ifd);

// An EXIF structure's resolution ("II*\0..." or "MM\0*...").
Resolution ExifResolution(const std::vector<uint8_t>& exif);
