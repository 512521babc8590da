// The container scan of WebP: its RIFF chunks, the bitstream's size, and the
// metadata chunks.
#include "host/images/container_parts.h"

#include <cstring>
#include <string>

#include "host/images/tiff_reader.h"

namespace container_scan {
namespace {

// A WebP file is a RIFF of chunks (a four-letter name, a 32-bit length, the
// data, a pad byte to an even length). A still picture is a VP8 (lossy) or
// VP8L (lossless) chunk, alone or after a VP8X header that gives the canvas
// and says which chunks follow: ICCP, ALPH, ANIM and one ANMF per frame,
// EXIF, XMP.
uint32_t Le24(const uint8_t* p) { return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]; }

// A VP8 or VP8L chunk's picture size; false when its header is not one.
bool WebpBitstreamSize(const std::string& name, const uint8_t* body, uint32_t length, uint32_t* width,
                       uint32_t* height) {
  if (name == "VP8 ") {
    // A key frame's tag (bit 0 clear), its start code, then 14 bits of each side.
    if (length < 10 || (body[0] & 1) != 0 || body[3] != 0x9D || body[4] != 0x01 || body[5] != 0x2A) return false;
    *width = Le16(body + 6) & 0x3FFFu;
    *height = Le16(body + 8) & 0x3FFFu;
    return true;
  }
  // VP8L: its signature byte, then 14 bits of each side less one.
  if (length < 5 || body[0] != 0x2F) return false;
  const uint32_t bits = Le32(body + 1);
  *width = (bits & 0x3FFFu) + 1;
  *height = (bits >> 14 & 0x3FFFu) + 1;
  return true;
}

// Whether a key frame's first partition, which holds every macroblock's
// prediction modes, can: in a key frame the luma mode costs at least 0.8 of
// a bit and the chroma mode 0.8 more, each coded at fixed probabilities, so
// a whole picture takes more than a bit a macroblock (and the decoder reads
// at most two bytes past a partition's end). Nothing here refuses a file
// that decodes; a 70-byte file claiming 16383 x 16383 is refused before its
// picture is allocated.
bool Vp8ModesFit(const uint8_t* body, uint32_t length, uint32_t width, uint32_t height) {
  const uint32_t firstPartition = (static_cast<uint32_t>(body[0]) | static_cast<uint32_t>(body[1]) << 8 |
                                   static_cast<uint32_t>(body[2]) << 16) >> 5;
  if (firstPartition > length - 10) return false;
  const uint64_t macroblocks = uint64_t{(width + 15) / 16} * ((height + 15) / 16);
  return uint64_t{firstPartition + 2} * 8 >= macroblocks;
}

// The VP8 chunk among an animation frame's sub-chunks (after its 16 bytes
// of placement), weighed as a still one's is.
bool FrameModesFit(const uint8_t* body, uint32_t length) {
  for (uint64_t at = 16; length >= 8 && at <= length - 8;) {
    const uint32_t size = Le32(body + at + 4);
    if (size > length - at - 8) return true;  // the decoder says what is wrong with it
    uint32_t width = 0, height = 0;
    if (memcmp(body + at, "VP8 ", 4) == 0 && WebpBitstreamSize("VP8 ", body + at + 8, size, &width, &height)) {
      return Vp8ModesFit(body + at + 8, size, width, height);
    }
    at += 8 + uint64_t{size} + (size & 1);
  }
  return true;
}

}  // namespace

void ScanWebp(const uint8_t* data, size_t size, ContainerInfo* info) {
  const uint64_t end = 8 + static_cast<uint64_t>(Le32(data + 4));
  if (end > size) return Truncated(info);
  if (end < 12) return Fault(info, Soundness::kCorrupt, "the file is corrupt (its RIFF size is impossible)");
  Metadata& metadata = info->metadata;
  bool extended = false, animated = false, sawImage = false;
  uint32_t canvasWidth = 0, canvasHeight = 0, frames = 0;
  for (uint64_t at = 12; at < end;) {
    if (end - at < 8) return Fault(info, Soundness::kCorrupt, "the file is corrupt (a chunk runs past the end of its RIFF)");
    const std::string name(reinterpret_cast<const char*>(data + at), 4);
    const uint32_t length = Le32(data + at + 4);
    if (length > end - at - 8) {
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (a chunk runs past the end of its RIFF)");
    }
    const uint8_t* body = data + at + 8;
    const bool first = at == 12;
    at += 8 + static_cast<uint64_t>(length) + (length & 1);
    if (first && name == "VP8X") {
      if (length < 10) return Fault(info, Soundness::kCorrupt, "the file is corrupt (its WebP header is short)");
      extended = true;
      animated = (body[0] & 0x02) != 0;
      canvasWidth = Le24(body + 4) + 1;
      canvasHeight = Le24(body + 7) + 1;
      Claim(info, canvasWidth, canvasHeight);
    } else if (name == "VP8 " || name == "VP8L") {
      if (!first && !extended) continue;
      uint32_t width = 0, height = 0;
      if (!WebpBitstreamSize(name, body, length, &width, &height)) {
        return Fault(info, Soundness::kCorrupt, "the file is corrupt (its image data has no valid header)");
      }
      if (extended && (width != canvasWidth || height != canvasHeight)) {
        return Fault(info, Soundness::kCorrupt, "the file is corrupt (its image is not the size of its canvas)");
      }
      Claim(info, width, height);
      if (name == "VP8 " && !Vp8ModesFit(body, length, width, height)) return Truncated(info);
      sawImage = true;
    } else if (first) {
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (no WebP image header)");
    } else if (name == "ANMF") {
      if (length < 16) return Fault(info, Soundness::kCorrupt, "the file is corrupt (an animation frame is short)");
      if (!FrameModesFit(body, length)) return Truncated(info);
      ++frames;
    } else if (name == "ICCP" && !((metadata.kinds | metadata.broken) & kColourProfile)) {
      // The first of each, as libwebp takes it.
      TakeProfile(&metadata, std::vector<uint8_t>(body, body + length));
    } else if (name == "EXIF" && !((metadata.kinds | metadata.broken) & kExif)) {
      TakeExif(&metadata, body, length);
    } else if (name == "XMP " && !(metadata.kinds & kXmp)) {
      metadata.kinds |= kXmp;
      metadata.xmp.assign(reinterpret_cast<const char*>(body), length);
    }
  }
  if (animated ? frames == 0 : !sawImage) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
  if (animated) info->frames = frames;
  // WebP itself states no resolution; a camera's EXIF may.
  if (!metadata.exif.empty()) info->resolution = ExifResolution(metadata.exif);
}

}  // namespace container_scan
