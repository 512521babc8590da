/*
 * Bookkeeping that the format scanners share, all written into the caller's ContainerInfo or
 * Metadata. A fault ends the kWhole state that ScanPng's loop runs on, and Room is asked before a
 * piece is copied. Metadata that fails its check is marked broken without faulting the file.
 */
#include "host/images/container_parts.h"

#include <algorithm>
#include <cstring>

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
  // The first claim is taken even at zero area; a later one of equal area changes nothing.
  if (!info->sizeKnown || area > static_cast<uint64_t>(info->width) * info->height) {
    info->width = width;
    info->height = height;
  }
  info->sizeKnown = true;
}

bool Room(Carried* carried, size_t size, MetadataKind kind, Metadata* metadata) {
  metadata->kinds |= kind;
  // Accepted bytes never pass the bound, so this subtraction cannot wrap. A refused piece leaves
  // both counts alone, and a smaller one may still fit.
  if (carried->pieces >= kMaxCarriedPieces || size > kMaxCarriedBytes - carried->bytes) {
    metadata->partial |= kind;
    return false;
  }
  ++carried->pieces;
  carried->bytes += size;
  return true;
}

void TakeExif(Metadata* metadata, const uint8_t* data, size_t size) {
  // Some writers keep the "Exif\0\0" of a JPEG's APP1 before the structure.
  if (StartsWith(data, size, kExifHeader, 6)) data += 6, size -= 6;
  if (size >= 8 && (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))) {
    metadata->kinds |= kExif;
    metadata->exif.assign(data, data + size);
  } else {
    metadata->broken |= kExif;
  }
}

bool ProfileWhole(const std::vector<uint8_t>& profile) {
  // The length test comes first because Be32 needs four bytes; trailing bytes also fail the match.
  return profile.size() >= 128 && Be32(profile.data()) == profile.size();
}

void TakeProfile(Metadata* metadata, std::vector<uint8_t> profile) {
  if (ProfileWhole(profile)) {
    metadata->kinds |= kColourProfile;
    metadata->icc = std::move(profile);
  } else {
    metadata->broken |= kColourProfile;
  }
}

bool IptcFromPhotoshop(const uint8_t* data, size_t size, std::vector<uint8_t>* iptc) {
  size_t at = 0;
  while (size - at >= 12) {  // "8BIM", the id, a name of at least 2 bytes, the size
    if (memcmp(data + at, "8BIM", 4) != 0) return false;
    const uint16_t id = Be16(data + at + 4);
    // A 3-letter name takes 4 bytes, a 4-letter one 5 padded to 6.
    size_t after = at + 6 + ((data[at + 6] + 2u) & ~1u);  // the name: a length byte and text, padded to even
    if (after > size || size - after < 4) return false;
    const uint32_t length = Be32(data + after);
    after += 4;
    if (length > size - after) return false;
    if (id == 0x0404) {
      iptc->assign(data + after, data + after + length);
      return true;
    }
    // The last resource may lack its pad byte; without the cap, `size - at` would wrap.
    at = std::min(size, after + length + (length & 1));
  }
  return false;
}

}  // namespace container_scan
