#include "host/images/container.h"

#include <algorithm>
#include <cstring>

#include "host/images/container_parts.h"
#include "host/images/tiff_reader.h"

namespace container_scan {

bool StartsWith(const uint8_t* data, size_t size, const char* prefix, size_t length) {
  return size >= length && memcmp(data, prefix, length) == 0;
}

void Fault(ContainerInfo* info, Soundness soundness, const std::string& why) {
  if (info->soundness != Soundness::kWhole) return;  // the first fault found is the one reported
  info->soundness = soundness;
  info->problem = why;
}

void Truncated(ContainerInfo* info) { Fault(info, Soundness::kTruncated, "the file is truncated"); }

void Claim(ContainerInfo* info, uint32_t width, uint32_t height) {
  const uint64_t area = static_cast<uint64_t>(width) * height;
  if (!info->sizeKnown || area > static_cast<uint64_t>(info->width) * info->height) {
    info->width = width;
    info->height = height;
  }
  info->sizeKnown = true;
}

bool Room(Carried* carried, size_t size, MetadataKind kind, Metadata* metadata) {
  metadata->kinds |= kind;
  if (carried->pieces >= kMaxCarriedPieces || size > kMaxCarriedBytes - carried->bytes) {
    metadata->partial |= kind;
    return false;
  }
  ++carried->pieces;
  carried->bytes += size;
  return true;
}

bool IptcFromPhotoshop(const uint8_t* data, size_t size, std::vector<uint8_t>* iptc) {
  size_t at = 0;
  while (size - at >= 12) {  // "8BIM", the id, a name of at least 2 bytes, the size
    if (memcmp(data + at, "8BIM", 4) != 0) return false;
    const uint16_t id = Be16(data + at + 4);
    size_t after = at + 6 + ((data[at + 6] + 2u) & ~1u);  // the name: a length byte and text, padded to even
    if (after > size || size - after < 4) return false;
    const uint32_t length = Be32(data + after);
    after += 4;
    if (length > size - after) return false;
    if (id == 0x0404) {
      iptc->assign(data + after, data + after + length);
      return true;
    }
    at = std::min(size, after + length + (length & 1));
  }
  return false;
}

}  // namespace container_scan

using namespace container_scan;

ContainerInfo ScanContainer(const uint8_t* data, size_t size) {
  ContainerInfo info;
  if (StartsWith(data, size, kPngSignature, 8)) {
    info.container = Container::kPng;
    ScanPng(data, size, &info);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    info.container = Container::kJpeg;
    ScanJpeg(data, size, &info);
  } else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    info.container = Container::kGif;
    ScanGif(data, size, &info);
  } else if (StartsWith(data, size, "BM", 2)) {
    info.container = Container::kBmp;
    ScanBmp(data, size, &info);
  } else if (IsTiff(data, size)) {
    info.container = Container::kTiff;
    ScanTiff(data, size, &info);
  } else if (StartsWith(data, size, "RIFF", 4) && size >= 12 && memcmp(data + 8, "WEBP", 4) == 0) {
    info.container = Container::kWebp;
    ScanWebp(data, size, &info);
  }
  return info;
}
