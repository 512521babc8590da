// The container scan of PNG: its chunks, the text and profiles in them,
// compressed metadata inflated within a bound.
#include "host/images/container_parts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace container_scan {
namespace {

enum class Inflation { kDone, kBroken, kTooLarge };

// Inflates the zlib stream `data`, appending what it gives to `out` (when
// given) and counting it against `*left`, what the file may still inflate.
// Stops as soon as the count passes `*left`: nothing larger is ever held.
Inflation Inflate(const uint8_t* data, size_t size, size_t* left, std::vector<uint8_t>* out) {
  z_stream stream = {};
  if (size > 0xFFFFFFFFu || inflateInit(&stream) != Z_OK) return Inflation::kBroken;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  uint8_t buffer[32768];
  Inflation result = Inflation::kBroken;
  int status = Z_OK;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t got = sizeof buffer - stream.avail_out;
    if (got > *left) {
      result = Inflation::kTooLarge;
      break;
    }
    *left -= got;
    if (out) out->insert(out->end(), buffer, buffer + got);
    if (status == Z_STREAM_END) result = Inflation::kDone;
  } while (status == Z_OK);  // Z_BUF_ERROR: the data ended before the stream did
  inflateEnd(&stream);
  if (result != Inflation::kDone && out) out->clear();
  return result;
}

constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";

constexpr char kIptcProfileKeyword[] = "Raw profile type iptc";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a raw profile as ImageMagick and exiftool write them in PNG
// text: "\n" name "\n" length (right-aligned) "\n", then hexadecimal digits
// with line breaks among them.
bool ReadRawProfile(const std::vector<uint8_t>& text, std::vector<uint8_t>* bytes) {
  size_t at = 0;
  while (at < text.size() && text[at] == '\n') ++at;
  while (at < text.size() && text[at] != '\n') ++at;  // the profile's name
  while (at < text.size() && (text[at] == '\n' || text[at] == ' ')) ++at;
  size_t length = 0;
  const size_t digits = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    length = length * 10 + static_cast<size_t>(text[at] - '0');
    if (length > text.size()) return false;  // two digits a byte: it cannot be there
  }
  if (at == digits) return false;
  bytes->clear();
  bytes->reserve(length);
  int high = -1;
  for (; at < text.size() && bytes->size() < length; ++at) {
    const int value = HexValue(static_cast<char>(text[at]));
    if (value < 0) {
      if (text[at] == '\n' || text[at] == ' ' || text[at] == '\r' || text[at] == '\t') continue;
      return false;
    }
    if (high < 0) {
      high = value;
    } else {
      bytes->push_back(static_cast<uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  return bytes->size() == length;
}

// A PNG keyword for a message: printable ASCII, the rest as '?'.
std::string Printable(const uint8_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < std::min<size_t>(length, 79); ++i) out += text[i] >= 0x20 && text[i] < 0x7F ? char(text[i]) : '?';
  return out;
}

struct PngScan {
  ContainerInfo* info = nullptr;
  uint8_t colourType = 2;
  uint8_t depth = 8;
  std::vector<uint8_t> palette;
  size_t inflateLeft = kMaxInflatedMetadata;
  Carried text;
  Carried chunks;
};

// Inflates a chunk's compressed part against the file's allowance; a
// stream beyond it refuses the file, naming the chunk.
Inflation InflateChunk(PngScan* scan, const std::string& type, const uint8_t* keyword, size_t keywordLength,
                       const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  const Inflation result = Inflate(data, size, &scan->inflateLeft, out);
  if (result == Inflation::kTooLarge) {
    Fault(scan->info, Soundness::kTooLarge,
          "its compressed metadata inflates to more than " + std::to_string(kMaxInflatedMetadata >> 20) +
              " MiB (at its " + type + " chunk \"" + Printable(keyword, keywordLength) +
              "\"), more than qrlhost reads of a file");
  }
  return result;
}

// tEXt, zTXt and iTXt: XMP and an IPTC raw profile are read as such, other
// text is carried as the chunk it is. Compressed text is inflated whether
// or not it is kept, so that no decoder meets a stream larger than the
// allowance.
void ScanPngText(PngScan* scan, const std::string& type, const uint8_t* data, uint32_t length) {
  Metadata& metadata = scan->info->metadata;
  const size_t keyword = strnlen(reinterpret_cast<const char*>(data), length);
  size_t at = keyword + 1;
  bool compressed = false, readable = at <= length;
  if (type == "zTXt") {
    compressed = true;
    at += 1;  // the method
  } else if (type == "iTXt" && at + 2 <= length) {
    compressed = data[at] != 0;
    at += 2;
    for (int field = 0; field < 2 && at <= length; ++field) {  // language and translated keyword
      at += strnlen(reinterpret_cast<const char*>(data + at), length - at) + 1;
    }
  } else if (type == "iTXt") {
    readable = false;
  }
  readable = readable && at <= length;
  std::vector<uint8_t> text;
  if (readable && compressed) {
    const Inflation inflated = InflateChunk(scan, type, data, keyword, data + at, length - at, &text);
    if (inflated == Inflation::kTooLarge) return;
    readable = inflated == Inflation::kDone;
  } else if (readable) {
    text.assign(data + at, data + length);
  }
  const auto named = [&](const char* name) { return keyword == strlen(name) && memcmp(data, name, keyword) == 0; };
  if (readable && type == "iTXt" && named(kXmpKeyword)) {
    metadata.kinds |= kXmp;
    metadata.xmp.assign(text.begin(), text.end());
    return;
  }
  std::vector<uint8_t> profile;
  if (readable && named(kIptcProfileKeyword) && ReadRawProfile(text, &profile)) {
    metadata.kinds |= kIptc;
    if (!StartsWith(profile.data(), profile.size(), "8BIM", 4)) {
      metadata.iptc = std::move(profile);
    } else if (!IptcFromPhotoshop(profile.data(), profile.size(), &metadata.iptc)) {
      metadata.kinds &= ~kIptc;
    }
    return;
  }
  if (!Room(&scan->text, length, kText, &metadata)) return;
  std::vector<uint8_t> chunk(type.begin(), type.end());
  chunk.insert(chunk.end(), data, data + length);
  metadata.pngText.push_back(std::move(chunk));
}

// bKGD as it reads in an 8-bit truecolour output: three 16-bit samples of
// at most 255, from the input's grey level, palette index or colour at its
// own depth. False when the chunk does not fit the input.
bool BackgroundFor8BitRgb(const PngScan& scan, const uint8_t* data, uint32_t length, std::vector<uint8_t>* out) {
  const uint32_t top = (1u << scan.depth) - 1;
  const auto to8 = [&](uint32_t value) { return scan.depth == 16 ? (value + 128) / 257 : value * 255 / top; };
  uint32_t rgb[3];
  if (scan.colourType == 3) {
    if (length != 1 || data[0] * 3u + 3 > scan.palette.size()) return false;
    for (int c = 0; c < 3; ++c) rgb[c] = scan.palette[data[0] * 3u + c];
  } else if (scan.colourType == 0 || scan.colourType == 4) {
    if (length != 2 || Be16(data) > top) return false;
    rgb[0] = rgb[1] = rgb[2] = to8(Be16(data));
  } else {
    if (length != 6) return false;
    for (int c = 0; c < 3; ++c) {
      if (Be16(data + 2 * c) > top) return false;
      rgb[c] = to8(Be16(data + 2 * c));
    }
  }
  *out = {'b', 'K', 'G', 'D'};
  for (const uint32_t value : rgb) out->insert(out->end(), {0, static_cast<uint8_t>(value)});
  return true;
}

// Chunks after IHDR that the scan reads or drops by name; anything else
// follows the chunk-naming rule: an ancillary chunk marked safe to copy is
// carried, any other is dropped.
void ScanPngChunk(PngScan* scan, const std::string& name, const uint8_t* body, uint32_t length) {
  ContainerInfo* info = scan->info;
  Metadata& metadata = info->metadata;
  const auto carry = [&](MetadataKind kind) {
    if (!Room(&scan->chunks, length, kind, &metadata)) return;
    std::vector<uint8_t> chunk(name.begin(), name.end());
    chunk.insert(chunk.end(), body, body + length);
    metadata.pngChunks.push_back(std::move(chunk));
  };
  if (name == "acTL" && length >= 4) {
    info->frames = std::max<uint32_t>(1, Be32(body));
  } else if (name == "PLTE") {
    scan->palette.assign(body, body + length);
  } else if (name == "pHYs" && length == 9 && Be32(body) > 0 && Be32(body + 4) > 0 && body[8] <= 1) {
    info->resolution = {body[8] == 1 ? Resolution::Unit::kPerMetre : Resolution::Unit::kAspect,
                        static_cast<double>(Be32(body)), static_cast<double>(Be32(body + 4))};
  } else if (name == "iCCP") {
    // Carried as the chunk it is, where it inflates to a profile.
    const size_t keyword = strnlen(reinterpret_cast<const char*>(body), length);
    std::vector<uint8_t> profile;
    if (keyword + 2 <= length) {
      InflateChunk(scan, name, body, keyword, body + keyword + 2, length - keyword - 2, &profile);
    }
    TakeProfile(&metadata, std::move(profile));
    if (metadata.kinds & kColourProfile) metadata.pngIccChunk.assign(body, body + length);
  } else if (name == "eXIf") {
    TakeExif(&metadata, body, length);
  } else if (name == "tEXt" || name == "zTXt" || name == "iTXt") {
    ScanPngText(scan, name, body, length);
  } else if (name == "gAMA" || name == "cHRM" || name == "sRGB" || name == "cICP") {
    carry(kColourInfo);
  } else if (name == "bKGD") {
    std::vector<uint8_t> chunk;
    if (BackgroundFor8BitRgb(*scan, body, length, &chunk) && Room(&scan->chunks, length, kOtherChunks, &metadata)) {
      metadata.pngChunks.push_back(std::move(chunk));
    }
  } else if (name == "sBIT" || name == "hIST" || name == "sPLT" || name == "tRNS" || name == "tIME" ||
             name == "fcTL" || name == "fdAT" || name == "acTL" || name == "pHYs") {
    // Of the stored depth, the palette or its frequencies, transparency the
    // decoder has applied, the time of the last change (not this one),
    // animation of which one frame is filtered, or read as the resolution:
    // none of them describes the output as it is.
  } else if ((name[0] & 0x20) && (name[3] & 0x20)) {
    carry(kOtherChunks);
  }
}

// The fewest bytes the image data inflates to: each row of each pass (all
// seven of an interlaced picture's, where they hold pixels) its filter byte
// and its samples. Zero for a header the decoder will refuse anyway.
uint64_t LeastFilteredBytes(uint64_t width, uint64_t height, uint8_t colourType, uint8_t depth, uint8_t interlace) {
  static constexpr uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  if (colourType > 6 || kChannels[colourType] == 0 || depth == 0 || depth > 16) return 0;
  const uint64_t bits = uint64_t{kChannels[colourType]} * depth;
  // Saturating: a header's sides reach 2^31, and 64 bits a pixel across that
  // many rows is more than 64 bits hold; the claim is then beyond any file.
  const auto rows = [&](uint64_t across, uint64_t down) -> uint64_t {
    if (across == 0) return 0;
    const uint64_t perRow = 1 + (across * bits + 7) / 8;
    return down > UINT64_MAX / perRow ? UINT64_MAX : down * perRow;
  };
  if (interlace == 0) return rows(width, height);
  static constexpr uint8_t kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
  static constexpr uint8_t kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t across = width > kX0[pass] ? (width - kX0[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    const uint64_t down = height > kY0[pass] ? (height - kY0[pass] + kDy[pass] - 1) / kDy[pass] : 0;
    const uint64_t passBytes = rows(across, down);
    total = passBytes > UINT64_MAX - total ? UINT64_MAX : total + passBytes;
  }
  return total;
}

}  // namespace

void ScanPng(const uint8_t* data, size_t size, ContainerInfo* info) {
  PngScan scan;
  scan.info = info;
  size_t at = 8;
  bool sawHeader = false, sawData = false;
  uint64_t dataBytes = 0, leastInflated = 0;
  while (info->soundness == Soundness::kWhole) {
    if (size - at < 8) return Truncated(info);
    const uint32_t length = Be32(data + at);
    const uint8_t* type = data + at + 4;
    if (length > 0x7FFFFFFFu) return Fault(info, Soundness::kCorrupt, "the file is corrupt (a chunk length is impossible)");
    if (size - at < 12 + static_cast<size_t>(length)) return Truncated(info);
    const uint8_t* body = data + at + 8;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!sawHeader) {
      if (name != "IHDR" || length != 13) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no PNG header)");
      sawHeader = true;
      Claim(info, Be32(body), Be32(body + 4));
      info->bitsPerChannel = body[8];
      scan.depth = std::min<uint8_t>(std::max<uint8_t>(body[8], 1), 16);
      scan.colourType = body[9];
      leastInflated = LeastFilteredBytes(Be32(body), Be32(body + 4), body[9], body[8], body[12]);
    } else if (name == "IDAT") {
      sawData = true;
      dataBytes += length;
    } else if (name == "IEND") {
      if (!sawData) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image data)");
      // Deflate gives at most 1032 bytes from one (258 bytes a 2-bit
      // match): image data too short for its rows at that ratio cannot hold
      // the picture, and is refused before anything is allocated for it.
      if (dataBytes * 1032 < leastInflated) Truncated(info);
      return;
    } else if ((type[0] & 0x20) != 0 &&
               crc32(crc32(0L, Z_NULL, 0), type, 4 + length) != Be32(body + length)) {
      // An ancillary chunk whose CRC is wrong is left out, as libpng does;
      // a critical one the decoder refuses.
    } else {
      ScanPngChunk(&scan, name, body, length);
    }
    at += 12 + static_cast<size_t>(length);
  }
}

}  // namespace container_scan
