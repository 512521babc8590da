// The container scan of BMP: its headers, and what an RLE bitmap's codes
// leave unset.
#include "host/images/container_parts.h"

#include <algorithm>

namespace container_scan {
namespace {

// A palette index the decoder would look up past the palette's end: the
// system's decoders then give whatever memory lies there, so such a file is
// refused. False once the fault is recorded.
bool IndexInPalette(uint32_t index, uint32_t colours, ContainerInfo* info) {
  if (index < colours) return true;
  Fault(info, Soundness::kCorrupt,
        "the file is corrupt (pixel index " + std::to_string(index) + " lies past the " + std::to_string(colours) +
            "-colour palette)");
  return false;
}

// Walks the codes of an RLE8 or RLE4 bitmap from `at`: every row must be
// reached before the end-of-bitmap code, no run or jump may leave the
// image, and every index must lie in the palette of `colours` entries.
// Cheap (one step per code), and it catches a short file claiming a large
// image before anything is allocated for it. The pixels that the codes
// leave unset (jumped over, or after an early end of a row) go into the
// info's unsetPixels: the system's decoder leaves whatever memory held there.
void ScanBmpRle(const uint8_t* data, size_t size, size_t at, uint64_t width, uint64_t height, bool fourBits,
                uint32_t colours, ContainerInfo* info) {
  const char* outside = "the file is corrupt (its compressed rows reach outside the image)";
  uint64_t x = 0, y = 0;  // y counts rows from the first one stored, the bottom one
  // Stored rows [from, to), columns [first, end), as rows from the top.
  const auto unset = [&](uint64_t from, uint64_t to, uint64_t first, uint64_t end) {
    to = std::min(to, height);
    if (from >= to || first >= end) return;
    info->unsetPixels.push_back({static_cast<uint32_t>(height - to), static_cast<uint32_t>(height - from),
                                 static_cast<uint32_t>(first), static_cast<uint32_t>(end)});
  };
  while (true) {
    if (size - at < 2) return Truncated(info);
    const uint8_t count = data[at], code = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of one value (RLE4: two alternating)
      if (y >= height || x + count > width) return Fault(info, Soundness::kCorrupt, outside);
      if (!fourBits && !IndexInPalette(code, colours, info)) return;
      if (fourBits && (!IndexInPalette(code >> 4, colours, info) || (count > 1 && !IndexInPalette(code & 15, colours, info)))) {
        return;
      }
      x += count;
    } else if (code == 0) {  // end of the row
      unset(y, y + 1, x, width);
      x = 0;
      y = std::min(y + 1, height);
    } else if (code == 1) {  // end of the bitmap
      if (y + (x > 0 ? 1 : 0) < height) Truncated(info);
      unset(y, y + 1, x, width);
      return;
    } else if (code == 2) {  // a jump right and up
      if (size - at < 2) return Truncated(info);
      const uint64_t toX = x + data[at], toY = y + data[at + 1];
      at += 2;
      if (toX > width || toY > height || (toY == height && toX > 0)) return Fault(info, Soundness::kCorrupt, outside);
      if (toY == y) {
        unset(y, y + 1, x, toX);
      } else {
        unset(y, y + 1, x, width);
        unset(y + 1, toY, 0, width);
        unset(toY, toY + 1, 0, toX);
      }
      x = toX;
      y = toY;
    } else {  // `code` values as they are, padded to a 16-bit boundary
      size_t bytes = fourBits ? (code + 1u) / 2 : code;
      bytes += bytes & 1;
      if (y >= height || x + code > width) return Fault(info, Soundness::kCorrupt, outside);
      if (size - at < bytes) return Truncated(info);
      for (uint32_t i = 0; i < code; ++i) {
        const uint8_t byte = data[at + (fourBits ? i / 2 : i)];
        if (!IndexInPalette(fourBits ? (i % 2 ? byte & 15 : byte >> 4) : byte, colours, info)) return;
      }
      x += code;
      at += bytes;
    }
  }
}

// The entries of a BMP's palette as the system's decoders count them: the
// header's count of colours used, when it gives one below the depth's
// 2^bits, or else 2^bits (an OS/2 header has no count).
uint32_t BmpPaletteColours(uint32_t header, uint32_t bits, uint32_t used) {
  if (bits > 8) return 0;
  const uint32_t full = 1u << bits;
  return header == 12 || used == 0 || used > full ? full : used;
}

// Checks every pixel of uncompressed rows of 1, 2, 4 or 8 bits against a
// palette of `colours` entries (fewer than the depth can index).
void ScanBmpIndices(const uint8_t* rows, uint64_t stride, uint64_t width, uint64_t height, uint32_t bits,
                    uint32_t colours, ContainerInfo* info) {
  const uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + y * stride;
    for (uint64_t x = 0; x < width; ++x) {
      const uint32_t shift = 8 - bits * (1 + static_cast<uint32_t>(x % perByte));
      if (!IndexInPalette(row[x / perByte] >> shift & mask, colours, info)) return;
    }
  }
}

}  // namespace

void ScanBmp(const uint8_t* data, size_t size, ContainerInfo* info) {
  if (size < 26) return Truncated(info);
  const uint32_t header = Le32(data + 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (header == 12) {
    width = Le16(data + 18);
    height = Le16(data + 20);
    bits = Le16(data + 24);
  } else {
    if (size < 14 + 40) return Truncated(info);
    width = static_cast<int32_t>(Le32(data + 18));
    height = static_cast<int32_t>(Le32(data + 22));
    bits = Le16(data + 28);
    compression = Le32(data + 30);
    const int32_t perMetreX = static_cast<int32_t>(Le32(data + 38)), perMetreY = static_cast<int32_t>(Le32(data + 42));
    if (perMetreX > 0 && perMetreY > 0) info->resolution = {Resolution::Unit::kPerMetre, double(perMetreX), double(perMetreY)};
  }
  if (height < 0) height = -height;
  if (width <= 0 || height == 0 || width > 0xFFFFFFFFll || bits == 0) {
    return Fault(info, Soundness::kCorrupt, "the file is corrupt (an impossible BMP header)");
  }
  Claim(info, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  const uint64_t offset = Le32(data + 10);
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  // At most 2^32 × 65535 bits a row: the stride fits, its product with the
  // height may not, so the rows are compared by division.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (uncompressed && (offset > size || stride > (size - offset) / static_cast<uint64_t>(height))) return Truncated(info);
  const uint32_t colours = BmpPaletteColours(header, bits, header == 12 ? 0 : Le32(data + 46));
  if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
    if (offset > size) return Truncated(info);
    ScanBmpRle(data, size, static_cast<size_t>(offset), static_cast<uint64_t>(width), static_cast<uint64_t>(height),
               compression == 2, colours, info);
  } else if (compression == 0 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) && colours < (1u << bits)) {
    ScanBmpIndices(data + offset, stride, static_cast<uint64_t>(width), static_cast<uint64_t>(height), bits, colours,
                   info);
  }
}

}  // namespace container_scan
