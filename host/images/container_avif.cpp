// AVIF (an ISO base media file): the brand in its ftyp box, the largest
// picture size its ispe properties claim, its depth from av1C, and which of
// a colour profile, EXIF and XMP its meta box holds. The pixels and the
// metadata's bytes are libavif's to read; the scan answers what the host
// asks before decoding (the size) and after encoding (what was kept).
#include <algorithm>
#include <cstring>
#include <string>

#include "host/images/container_parts.h"

namespace container_scan {

namespace {

// One box: its type and body, [body, end) within the file.
struct Box {
  char type[5] = {};
  uint64_t body = 0, end = 0;
};

// The box at `at`, which must end by `limit`; false when it does not fit.
bool ReadBox(const uint8_t* data, uint64_t at, uint64_t limit, Box* box) {
  if (limit - at < 8) return false;
  uint64_t length = Be32(data + at);
  memcpy(box->type, data + at + 4, 4);
  box->body = at + 8;
  if (length == 1) {
    if (limit - at < 16) return false;
    length = static_cast<uint64_t>(Be32(data + at + 8)) << 32 | Be32(data + at + 12);
    box->body = at + 16;
  } else if (length == 0) {
    length = limit - at;
  }
  if (length < box->body - at || length > limit - at) return false;
  box->end = at + length;
  return true;
}

bool Is(const Box& box, const char* type) { return memcmp(box.type, type, 4) == 0; }

// Walks the boxes of [from, to), calling `visit` on each; false (with the
// fault recorded) when one runs past its parent, or past the end of the
// file (`top`: the file is cut short).
template <typename Visit>
bool Walk(const uint8_t* data, uint64_t from, uint64_t to, ContainerInfo* info, Visit visit, bool top = false) {
  for (uint64_t at = from; at < to;) {
    Box box;
    if (!ReadBox(data, at, to, &box)) {
      if (top) {
        Truncated(info);
      } else {
        Fault(info, Soundness::kCorrupt, "the file is corrupt (a box runs past the end of its parent)");
      }
      return false;
    }
    if (!visit(box)) return false;
    at = box.end;
  }
  return true;
}

// An item-info entry (infe, version 2 or 3): EXIF is an item of type Exif,
// XMP one of type mime with the content type application/rdf+xml.
void ScanItemInfo(const uint8_t* data, const Box& box, Metadata* metadata) {
  const uint64_t length = box.end - box.body;
  if (length < 4 || data[box.body] < 2) return;
  const uint64_t type = box.body + 4 + (data[box.body] == 2 ? 2 : 4) + 2;
  if (type + 4 > box.end) return;
  if (memcmp(data + type, "Exif", 4) == 0) metadata->kinds |= kExif;
  if (memcmp(data + type, "mime", 4) != 0) return;
  const char* name = reinterpret_cast<const char*>(data + type + 4);
  const size_t left = static_cast<size_t>(box.end - type - 4);
  const size_t nameLength = strnlen(name, left);
  static constexpr char kXmpType[] = "application/rdf+xml";
  if (left - nameLength > sizeof kXmpType - 1 && memcmp(name + nameLength + 1, kXmpType, sizeof kXmpType - 1) == 0) {
    metadata->kinds |= kXmp;
  }
}

// A property: a colour profile (colr of type prof or rICC), a size (ispe),
// the depth (av1C).
void ScanProperty(const uint8_t* data, const Box& box, ContainerInfo* info) {
  const uint64_t length = box.end - box.body;
  const uint8_t* body = data + box.body;
  if (Is(box, "colr") && length >= 4 && (memcmp(body, "prof", 4) == 0 || memcmp(body, "rICC", 4) == 0)) {
    info->metadata.kinds |= kColourProfile;
  } else if (Is(box, "ispe") && length >= 12) {
    Claim(info, Be32(body + 4), Be32(body + 8));
  } else if (Is(box, "av1C") && length >= 4) {
    const int depth = (body[2] & 0x40) ? ((body[2] & 0x20) ? 12 : 10) : 8;
    if (depth > info->bitsPerChannel) info->bitsPerChannel = depth;
  }
}

// The meta box (a full box: four bytes of version and flags first).
bool ScanMeta(const uint8_t* data, const Box& meta, ContainerInfo* info) {
  if (meta.end - meta.body < 4) return true;
  return Walk(data, meta.body + 4, meta.end, info, [&](const Box& box) {
    if (Is(box, "iinf") && box.end - box.body >= 6) {
      const uint64_t first = box.body + 4 + (data[box.body] == 0 ? 2 : 4);
      return first > box.end || Walk(data, first, box.end, info, [&](const Box& entry) {
        if (Is(entry, "infe")) ScanItemInfo(data, entry, &info->metadata);
        return true;
      });
    }
    if (!Is(box, "iprp")) return true;
    return Walk(data, box.body, box.end, info, [&](const Box& container) {
      return !Is(container, "ipco") || Walk(data, container.body, container.end, info, [&](const Box& property) {
        ScanProperty(data, property, info);
        return true;
      });
    });
  });
}

}  // namespace

void ScanAvif(const uint8_t* data, size_t size, ContainerInfo* info) {
  bool sawMeta = false;
  const bool whole = Walk(
      data, 0, size, info,
      [&](const Box& box) {
        if (!Is(box, "meta")) return true;
        sawMeta = true;
        return ScanMeta(data, box, info);
      },
      true);
  if (whole && !sawMeta) Fault(info, Soundness::kCorrupt, "the file is corrupt (its AVIF has no meta box)");
}

}  // namespace container_scan
