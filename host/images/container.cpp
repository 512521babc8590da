#include "host/images/container.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

bool StartsWith(const uint8_t* data, size_t size, const char* prefix, size_t length) {
  return size >= length && memcmp(data, prefix, length) == 0;
}

void Fault(ContainerInfo* info, Soundness soundness, const char* why) {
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

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kExifHeader[] = "Exif\0\0";
constexpr char kJpegXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // with its zero, 29 bytes
constexpr char kIccHeader[] = "ICC_PROFILE";                       // with its zero, 12 bytes

void ScanPngITxt(const uint8_t* data, uint32_t length, Metadata* metadata) {
  // keyword \0 compression-flag method language \0 translated keyword \0 text
  const size_t keyword = strnlen(reinterpret_cast<const char*>(data), length);
  if (keyword == sizeof kXmpKeyword - 1 && memcmp(data, kXmpKeyword, keyword) == 0) {
    metadata->kinds |= kXmp;
    size_t at = keyword + 1;
    if (at + 2 > length || data[at] != 0) return;  // compressed XMP: seen, but not unpacked here
    at += 2;
    for (int field = 0; field < 2 && at <= length; ++field) {
      at += strnlen(reinterpret_cast<const char*>(data + at), length - at) + 1;
    }
    if (at <= length) metadata->xmp.assign(reinterpret_cast<const char*>(data + at), length - at);
    return;
  }
  metadata->kinds |= kText;
  std::vector<uint8_t> chunk = {'i', 'T', 'X', 't'};
  chunk.insert(chunk.end(), data, data + length);
  metadata->pngText.push_back(std::move(chunk));
}

void ScanPng(const uint8_t* data, size_t size, ContainerInfo* info) {
  Metadata& metadata = info->metadata;
  size_t at = 8;
  bool sawHeader = false, sawData = false;
  while (true) {
    if (at + 8 > size) return Truncated(info);
    const uint32_t length = Be32(data + at);
    const uint8_t* type = data + at + 4;
    if (length > 0x7FFFFFFFu) return Fault(info, Soundness::kCorrupt, "the file is corrupt (a chunk length is impossible)");
    if (at + 12 + static_cast<size_t>(length) > size) return Truncated(info);
    const uint8_t* body = data + at + 8;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!sawHeader) {
      if (name != "IHDR" || length != 13) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no PNG header)");
      sawHeader = true;
      Claim(info, Be32(body), Be32(body + 4));
      info->bitsPerChannel = body[8];
    } else if (name == "acTL" && length >= 4) {
      info->frames = std::max<uint32_t>(1, Be32(body));
    } else if (name == "iCCP") {
      metadata.kinds |= kColourProfile;
      metadata.pngIccChunk.assign(body, body + length);
    } else if (name == "eXIf") {
      metadata.kinds |= kExif;
      metadata.exif.assign(body, body + length);
    } else if (name == "tEXt" || name == "zTXt") {
      metadata.kinds |= kText;
      std::vector<uint8_t> chunk(type, type + 4);
      chunk.insert(chunk.end(), body, body + length);
      metadata.pngText.push_back(std::move(chunk));
    } else if (name == "iTXt") {
      ScanPngITxt(body, length, &metadata);
    } else if (name == "IDAT") {
      sawData = true;
    } else if (name == "IEND") {
      if (!sawData) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image data)");
      return;
    }
    at += 12 + static_cast<size_t>(length);
  }
}

void ScanJpegApp(uint8_t marker, const uint8_t* body, size_t length, Metadata* metadata,
                 std::map<int, std::vector<uint8_t>>* iccPieces) {
  if (marker == 0xE1 && StartsWith(body, length, kExifHeader, 6)) {
    metadata->kinds |= kExif;
    metadata->exif.assign(body + 6, body + length);
  } else if (marker == 0xE1 && StartsWith(body, length, kJpegXmpHeader, sizeof kJpegXmpHeader)) {
    metadata->kinds |= kXmp;
    metadata->xmp.assign(reinterpret_cast<const char*>(body) + sizeof kJpegXmpHeader, length - sizeof kJpegXmpHeader);
  } else if (marker == 0xE2 && StartsWith(body, length, kIccHeader, sizeof kIccHeader) &&
             length >= sizeof kIccHeader + 2) {
    metadata->kinds |= kColourProfile;
    const uint8_t* piece = body + sizeof kIccHeader;
    (*iccPieces)[piece[0]].assign(piece + 2, body + length);
  } else if (marker == 0xFE) {
    metadata->kinds |= kText;
    metadata->comments.emplace_back(reinterpret_cast<const char*>(body), length);
  }
}

// Skips entropy-coded data from `at`; returns the position of the marker
// that ends it, or `size` when the file ends first.
size_t SkipEntropyData(const uint8_t* data, size_t size, size_t at) {
  while (at < size) {
    const void* ff = memchr(data + at, 0xFF, size - at);
    if (ff == nullptr) return size;
    at = static_cast<const uint8_t*>(ff) - data;
    if (at + 1 >= size) return size;
    const uint8_t next = data[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;  // a stuffed 0xFF or a restart marker: still scan data
    } else if (next == 0xFF) {
      at += 1;  // fill
    } else {
      return at;
    }
  }
  return size;
}

void ScanJpeg(const uint8_t* data, size_t size, ContainerInfo* info) {
  std::map<int, std::vector<uint8_t>> iccPieces;
  size_t at = 2;
  bool sawFrame = false;
  while (true) {
    if (at >= size) return Truncated(info);
    if (data[at] != 0xFF) return Fault(info, Soundness::kCorrupt, "the file is corrupt (a JPEG marker is missing)");
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) return Truncated(info);
    const uint8_t marker = data[at++];
    if (marker == 0xD9) {
      if (!sawFrame) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
      break;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (at + 2 > size) return Truncated(info);
    const size_t length = Be16(data + at);
    if (length < 2) return Fault(info, Soundness::kCorrupt, "the file is corrupt (a segment length is impossible)");
    if (at + length > size) return Truncated(info);
    const uint8_t* body = data + at + 2;
    const size_t bodyLength = length - 2;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && bodyLength >= 5) {
      sawFrame = true;
      info->bitsPerChannel = body[0];
      Claim(info, Be16(body + 3), Be16(body + 1));
    } else if (marker >= 0xE0 || marker == 0xFE) {
      ScanJpegApp(marker, body, bodyLength, &info->metadata, &iccPieces);
    }
    at += length;
    if (marker == 0xDA) at = SkipEntropyData(data, size, at);
  }
  for (const auto& piece : iccPieces) {
    info->metadata.icc.insert(info->metadata.icc.end(), piece.second.begin(), piece.second.end());
  }
}

// Sub-blocks from `*at` up to their terminator; appends their bytes to
// `collect` when it is given. False when the file ends first.
bool SkipGifSubBlocks(const uint8_t* data, size_t size, size_t* at, std::string* collect) {
  while (true) {
    if (*at >= size) return false;
    const size_t length = data[(*at)++];
    if (length == 0) return true;
    if (*at + length > size) return false;
    if (collect) collect->append(reinterpret_cast<const char*>(data + *at), length);
    *at += length;
  }
}

void ScanGif(const uint8_t* data, size_t size, ContainerInfo* info) {
  if (size < 13) return Truncated(info);
  Claim(info, Le16(data + 6), Le16(data + 8));
  size_t at = 13;
  if (data[10] & 0x80) at += 3u << ((data[10] & 7) + 1);
  uint32_t frames = 0;
  while (true) {
    if (at >= size) return Truncated(info);
    const uint8_t block = data[at];
    if (block == 0x3B) break;
    if (block == 0x21) {
      if (at + 2 > size) return Truncated(info);
      const uint8_t label = data[at + 1];
      at += 2;
      std::string comment;
      const bool application = label == 0xFF && at + 12 <= size && data[at] == 11;
      if (application && memcmp(data + at + 1, "XMP DataXMP", 11) == 0) info->metadata.kinds |= kXmp;
      if (!SkipGifSubBlocks(data, size, &at, label == 0xFE ? &comment : nullptr)) return Truncated(info);
      if (label == 0xFE) {
        info->metadata.kinds |= kText;
        info->metadata.comments.push_back(comment);
      }
    } else if (block == 0x2C) {
      if (at + 11 > size) return Truncated(info);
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
  }
  if (height < 0) height = -height;
  if (width <= 0 || height == 0 || width > 0xFFFFFFFFll || bits == 0) {
    return Fault(info, Soundness::kCorrupt, "the file is corrupt (an impossible BMP header)");
  }
  Claim(info, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (uncompressed && Le32(data + 10) + stride * static_cast<uint64_t>(height) > size) Truncated(info);
}

class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size) : data_(data), size_(size), little_(data[0] == 'I') {}
  bool Has(uint64_t at, uint64_t length) const { return at + length <= size_; }
  uint16_t U16(uint64_t at) const { return little_ ? Le16(data_ + at) : Be16(data_ + at); }
  uint32_t U32(uint64_t at) const { return little_ ? Le32(data_ + at) : Be32(data_ + at); }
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
  // The bytes of an UNDEFINED or BYTE entry.
  bool Bytes(uint64_t entry, std::vector<uint8_t>* bytes) const {
    const uint32_t count = U32(entry + 4);
    const uint64_t at = count <= 4 ? entry + 8 : U32(entry + 8);
    if (!Has(at, count)) return false;
    bytes->assign(data_ + at, data_ + at + count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_;
};

// Checks that every strip or tile that `offsets` and `counts` name lies in
// the file.
bool TiffPiecesInside(const TiffReader& tiff, uint64_t offsets, uint64_t counts) {
  const uint32_t pieces = tiff.U32(offsets + 4);
  for (uint32_t i = 0; i < pieces; ++i) {
    uint32_t offset = 0, count = 0;
    if (!tiff.Value(offsets, i, &offset) || !tiff.Value(counts, i, &count)) return false;
    if (!tiff.Has(offset, count)) return false;
  }
  return true;
}

void ScanTiffFirstPage(const TiffReader& tiff, uint64_t ifd, ContainerInfo* info) {
  const uint16_t entries = tiff.U16(ifd);
  uint32_t width = 0, height = 0;
  uint64_t offsets = 0, counts = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    uint32_t value = 0;
    switch (tiff.U16(entry)) {
      case 256: tiff.Value(entry, 0, &width); break;
      case 257: tiff.Value(entry, 0, &height); break;
      case 258: if (tiff.Value(entry, 0, &value)) info->bitsPerChannel = static_cast<int>(value); break;
      case 273: case 324: offsets = entry; break;
      case 279: case 325: counts = entry; break;
      case 700: {
        std::vector<uint8_t> xmp;
        info->metadata.kinds |= kXmp;
        if (tiff.Bytes(entry, &xmp)) info->metadata.xmp.assign(xmp.begin(), xmp.end());
        break;
      }
      case 34665: info->metadata.kinds |= kExif; break;  // an EXIF folder inside this file's own structure
      case 34675:
        info->metadata.kinds |= kColourProfile;
        tiff.Bytes(entry, &info->metadata.icc);
        break;
    }
  }
  Claim(info, width, height);
  if (offsets == 0 || counts == 0) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no image data)");
  if (!TiffPiecesInside(tiff, offsets, counts)) Truncated(info);
}

void ScanTiff(const uint8_t* data, size_t size, ContainerInfo* info) {
  const TiffReader tiff(data, size);
  if (!tiff.Has(0, 8)) return Truncated(info);
  uint64_t ifd = tiff.U32(4);
  std::set<uint64_t> seen;
  uint32_t pages = 0;
  while (ifd != 0) {
    if (!seen.insert(ifd).second) return Fault(info, Soundness::kCorrupt, "the file is corrupt (its pages form a loop)");
    if (!tiff.Has(ifd, 2)) return Truncated(info);
    const uint64_t entries = tiff.U16(ifd);
    if (!tiff.Has(ifd, 2 + 12 * entries + 4)) return Truncated(info);
    if (pages == 0) ScanTiffFirstPage(tiff, ifd, info);
    ++pages;
    ifd = tiff.U32(ifd + 2 + 12 * entries);
  }
  if (pages == 0) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
  info->frames = pages;
}

}  // namespace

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
  } else if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) {
    info.container = Container::kTiff;
    ScanTiff(data, size, &info);
  }
  return info;
}

void ClearTiffPadding(std::vector<uint8_t>* bytes) {
  const uint8_t* data = bytes->data();
  const size_t size = bytes->size();
  if (!StartsWith(data, size, "II*\0", 4) && !StartsWith(data, size, "MM\0*", 4)) return;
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
  static const uint8_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  const uint16_t entries = tiff.U16(ifd);
  uint64_t offsets = 0, counts = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    const uint16_t type = tiff.U16(entry + 2);
    const uint64_t length = static_cast<uint64_t>(tiff.U32(entry + 4)) * (type < 13 ? kTypeSize[type] : 1);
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

std::string DescribeMetadataKinds(unsigned kinds) {
  static const struct {
    MetadataKind kind;
    const char* name;
  } kNames[] = {{kColourProfile, "colour profile"}, {kExif, "EXIF"}, {kXmp, "XMP"}, {kText, "text"}};
  std::string text;
  for (const auto& name : kNames) {
    if (kinds & name.kind) text += (text.empty() ? "" : ", ") + std::string(name.name);
  }
  return text;
}
