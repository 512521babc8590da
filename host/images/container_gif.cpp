// The container scan of GIF: its blocks and frames, comments and XMP.
#include "host/images/container_parts.h"

#include <cstring>
#include <string>

namespace container_scan {
namespace {

// Sub-blocks from `*at` up to their terminator; appends their bytes to
// `collect` when it is given. False when the file ends first.
bool SkipGifSubBlocks(const uint8_t* data, size_t size, size_t* at, std::string* collect) {
  while (true) {
    if (*at >= size) return false;
    const size_t length = data[(*at)++];
    if (length == 0) return true;
    if (size - *at < length) return false;
    if (collect) collect->append(reinterpret_cast<const char*>(data + *at), length);
    *at += length;
  }
}

// XMP in a GIF is stored as it is after its application block's name; a
// GIF reader takes its bytes for sub-blocks until the 258-byte "magic
// trailer" (1, 255, 254, ... 1, 0, then the terminator 0) brings that
// reading to the end of the block.
constexpr size_t kGifXmpTrailer = 258;

}  // namespace

void ScanGif(const uint8_t* data, size_t size, ContainerInfo* info) {
  if (size < 13) return Truncated(info);
  Claim(info, Le16(data + 6), Le16(data + 8));
  size_t at = 13;
  if (data[10] & 0x80) at += 3u << ((data[10] & 7) + 1);
  uint32_t frames = 0;
  Carried comments;
  while (true) {
    if (at >= size) return Truncated(info);
    const uint8_t block = data[at];
    if (block == 0x3B) break;
    if (block == 0x21) {
      if (size - at < 2) return Truncated(info);
      const uint8_t label = data[at + 1];
      at += 2;
      std::string comment;
      const bool xmp = label == 0xFF && size - at >= 12 && data[at] == 11 && memcmp(data + at + 1, "XMP DataXMP", 11) == 0;
      const size_t xmpStart = at + 12;
      if (!SkipGifSubBlocks(data, size, &at, label == 0xFE ? &comment : nullptr)) return Truncated(info);
      if (xmp) {
        info->metadata.kinds |= kXmp;
        if (at - xmpStart >= kGifXmpTrailer && data[at - kGifXmpTrailer] == 1 && data[at - kGifXmpTrailer + 1] == 0xFF) {
          info->metadata.xmp.assign(reinterpret_cast<const char*>(data) + xmpStart, at - kGifXmpTrailer - xmpStart);
        }
      }
      if (label == 0xFE && !comment.empty() && Room(&comments, comment.size(), kText, &info->metadata)) {
        info->metadata.comments.push_back(std::move(comment));
      }
    } else if (block == 0x2C) {
      if (size - at < 11) return Truncated(info);
      Claim(info, Le16(data + at + 5), Le16(data + at + 7));
      const uint8_t flags = data[at + 9];
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      at += 1;  // the LZW code size
      if (!SkipGifSubBlocks(data, size, &at, nullptr)) return Truncated(info);
      ++frames;
    } else {
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (an unknown GIF block)");
    }
  }
  if (frames == 0) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
  info->frames = frames;
}

}  // namespace container_scan
