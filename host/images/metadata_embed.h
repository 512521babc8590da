// Carrying an input's metadata into an encoded PNG or JPEG file.
//
// The system's encoders may not write metadata at all (under Wine every
// metadata writer and SetColorContexts answer E_NOTIMPL), so for the two
// formats whose layout is a simple list of chunks or segments the host
// places it itself, the same way on every system: after the PNG header, or
// after the JPEG start (and its JFIF segment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/container_info.h"

// The PNG chunks that carry `metadata`, in the order they are written
// (after IHDR, before the image data): type ("iCCP", "eXIf", "iTXt", ...)
// and data, without length or CRC. Colour chunks (gAMA, cHRM, sRGB, cICP)
// and iCCP come first, as they must precede a palette; then EXIF, XMP, the
// text chunks, comments as iTXt "Comment", IPTC as a zTXt "Raw profile type
// iptc", and the other carried chunks (bKGD for an 8-bit truecolour image,
// safe-to-copy chunks). For a truecolour output without a palette.
struct PngChunkData {
  std::string type;
  std::vector<uint8_t> data;
};
std::vector<PngChunkData> PngMetadataChunks(const Metadata& metadata);

// The JPEG segments that carry `metadata`, in the order they are written
// (after SOI and JFIF): the marker (0xE1, 0xE2, 0xED, 0xFE, ...) and the
// data after the length field, at most 65533 bytes each. APP1 EXIF and
// XMP, APP2 profile pieces, APP13 Photoshop resources (the input's, or the
// IPTC records from another format wrapped in one), COM comments.
struct JpegSegmentData {
  uint8_t marker;
  std::vector<uint8_t> data;
};
std::vector<JpegSegmentData> JpegMetadataSegments(const Metadata& metadata);

// zlib data of `bytes` in stored (uncompressed) blocks, by zlib: what PNG's
// iCCP chunk holds when the input had the profile uncompressed. Throws
// std::bad_alloc when memory runs out.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& bytes);
