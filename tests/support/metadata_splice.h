// For tests: the chunks and segments that carry an image's metadata
// (PngMetadataChunks, JpegMetadataSegments) spliced into a small encoded
// PNG or JPEG file, so that the scan can read them back. qrlhost itself
// writes them through its PNG writer and libjpeg-turbo.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/images/metadata_embed.h"

// zlib's CRC-32, continued from `crc`.
inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  return static_cast<uint32_t>(crc32_z(crc, data, size));
}

namespace metadata_splice {

inline void PutBe32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace metadata_splice

// The PNG with the metadata's chunks after its IHDR.
inline std::vector<uint8_t> EmbedInPng(const std::vector<uint8_t>& png, const Metadata& metadata) {
  constexpr size_t kAfterHeader = 8 + 12 + 13;  // signature and IHDR
  if (png.size() < kAfterHeader) return png;
  std::vector<uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  for (const PngChunkData& chunk : PngMetadataChunks(metadata)) {
    metadata_splice::PutBe32(&out, static_cast<uint32_t>(chunk.data.size()));
    const size_t start = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    metadata_splice::PutBe32(&out, Crc32(out.data() + start, out.size() - start));
  }
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

// The JPEG with the metadata's segments after its SOI (and JFIF segment).
inline std::vector<uint8_t> EmbedInJpeg(const std::vector<uint8_t>& jpeg, const Metadata& metadata) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return jpeg;
  size_t insert = 2;
  if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) insert = 4 + (jpeg[4] << 8 | jpeg[5]);
  if (insert > jpeg.size()) return jpeg;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + insert);
  for (const JpegSegmentData& segment : JpegMetadataSegments(metadata)) {
    const size_t length = 2 + segment.data.size();
    const uint8_t head[4] = {0xFF, segment.marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.insert(out.end(), head, head + 4);
    out.insert(out.end(), segment.data.begin(), segment.data.end());
  }
  out.insert(out.end(), jpeg.begin() + insert, jpeg.end());
  return out;
}
