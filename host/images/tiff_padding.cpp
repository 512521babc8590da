#include "host/images/tiff_padding.h"

#include <algorithm>

#include "host/images/tiff_reader.h"

void ClearTiffPadding(std::vector<uint8_t>* bytes) {
  const uint8_t* data = bytes->data();
  const size_t size = bytes->size();
  if (!IsTiff(data, size)) return;
  const TiffReader tiff(data, size);
  if (!tiff.Has(0, 8)) return;
  const uint64_t ifd = tiff.U32(4);
  if (ifd < 8 || !tiff.Has(ifd, 2) || !tiff.Has(ifd, 2 + 12ull * tiff.U16(ifd))) return;
  // The end of whatever the directory points to before itself: its strips
  // and the values too long to sit in their entries.
  uint64_t end = 8;
  const auto reach = [&](uint64_t at, uint64_t length) {
    if (at + length <= ifd) end = std::max(end, at + length);
  };
  const uint16_t entries = tiff.U16(ifd);
  uint64_t offsets = 0, counts = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    const uint16_t type = tiff.U16(entry + 2);
    // A type past the reader's table counts a byte a value.
    const uint64_t length = static_cast<uint64_t>(tiff.U32(entry + 4)) * (type < 13 ? TiffReader::TypeSize(type) : 1);
    if (length > 4) reach(tiff.U32(entry + 8), length);
    const uint16_t tag = tiff.U16(entry);
    if (tag == 273 || tag == 324) offsets = entry;
    if (tag == 279 || tag == 325) counts = entry;
  }
  if (offsets == 0 || counts == 0) return;
  for (uint32_t i = 0; i < tiff.U32(offsets + 4); ++i) {
    uint32_t offset = 0, count = 0;
    if (!tiff.Value(offsets, i, &offset) || !tiff.Value(counts, i, &count)) return;
    reach(offset, count);
  }
  if (ifd - end < 4) std::fill(bytes->begin() + static_cast<ptrdiff_t>(end), bytes->begin() + static_cast<ptrdiff_t>(ifd), 0);
}
