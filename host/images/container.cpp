#include "host/images/container.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "host/images/jpeg_segments.h"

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

// A TIFF structure's header, in either byte order.
bool IsTiff(const uint8_t* data, size_t size) {
  return StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4);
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

// What one file has carried so far of a kind that comes in many pieces.
struct Carried {
  size_t pieces = 0;
  size_t bytes = 0;
};

// Whether one more piece of `size` bytes of `kind` is carried; when the
// bounds are reached it is not, and the metadata says that part was left.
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

class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size) : data_(data), size_(size), little_(size > 0 && data[0] == 'I') {}
  bool Has(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }
  bool little() const { return little_; }
  const uint8_t* At(uint64_t at) const { return data_ + at; }
  uint16_t U16(uint64_t at) const { return little_ ? Le16(data_ + at) : Be16(data_ + at); }
  uint32_t U32(uint64_t at) const { return little_ ? Le32(data_ + at) : Be32(data_ + at); }
  // Bytes of one value of a field type (0 for types this reader does not know).
  static uint32_t TypeSize(uint16_t type) {
    static const uint8_t kSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSize[type] : 0;
  }
  // Where the values of the entry at `entry` lie, and how many bytes they
  // take; false when the type is unknown or they are outside the file.
  bool Values(uint64_t entry, uint64_t* at, uint64_t* length) const {
    *length = static_cast<uint64_t>(U32(entry + 4)) * TypeSize(U16(entry + 2));
    *at = *length <= 4 ? entry + 8 : U32(entry + 8);
    return TypeSize(U16(entry + 2)) != 0 && Has(*at, *length);
  }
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
  // A RATIONAL entry's first value; false when it is none or zero.
  bool Rational(uint64_t entry, double* value) const {
    if (U16(entry + 2) != 5 || U32(entry + 4) < 1) return false;
    const uint64_t at = U32(entry + 8);
    if (!Has(at, 8) || U32(at + 4) == 0) return false;
    *value = static_cast<double>(U32(at)) / U32(at + 4);
    return *value > 0;
  }
  // The bytes of an entry's values as they lie in the file.
  bool Bytes(uint64_t entry, std::vector<uint8_t>* bytes) const {
    uint64_t at = 0, length = 0;
    if (!Values(entry, &at, &length)) return false;
    bytes->assign(data_ + at, data_ + at + length);
    return true;
  }
  // Whether the directory at `ifd` lies whole in the file.
  bool HasDirectory(uint64_t ifd) const { return Has(ifd, 2) && Has(ifd, 2 + 12ull * U16(ifd) + 4); }

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_;
};

// Resolution from a TIFF directory's XResolution, YResolution and
// ResolutionUnit (the TIFF's own, or an EXIF's first directory).
Resolution TiffResolution(const TiffReader& tiff, uint64_t ifd) {
  double x = 0, y = 0;
  uint32_t unit = 2;  // inches, when the directory does not say
  bool haveX = false, haveY = false;
  for (uint16_t i = 0; i < tiff.U16(ifd); ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    switch (tiff.U16(entry)) {
      case 282: haveX = tiff.Rational(entry, &x); break;
      case 283: haveY = tiff.Rational(entry, &y); break;
      case 296: tiff.Value(entry, 0, &unit); break;
    }
  }
  if (!haveX || !haveY) return {};
  switch (unit) {
    case 1: return {Resolution::Unit::kAspect, x, y};
    case 2: return {Resolution::Unit::kPerInch, x, y};
    case 3: return {Resolution::Unit::kPerCentimetre, x, y};
  }
  return {};
}

// An EXIF structure's resolution ("II*\0..." or "MM\0*...").
Resolution ExifResolution(const std::vector<uint8_t>& exif) {
  const TiffReader tiff(exif.data(), exif.size());
  if (!IsTiff(exif.data(), exif.size()) || !tiff.Has(0, 8)) return {};  // the header, with the directory's offset
  const uint64_t ifd = tiff.U32(4);
  return tiff.HasDirectory(ifd) ? TiffResolution(tiff, ifd) : Resolution{};
}

// The IPTC records (resource 0x0404) among Photoshop's image resources.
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

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kIptcProfileKeyword[] = "Raw profile type iptc";
constexpr char kExifHeader[] = "Exif\0\0";
constexpr char kJpegXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // with its zero, 29 bytes
constexpr char kIccHeader[] = "ICC_PROFILE";                       // with its zero, 12 bytes
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";               // with its zero, 14 bytes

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
    metadata.kinds |= kColourProfile;
    metadata.pngIccChunk.assign(body, body + length);
    const size_t keyword = strnlen(reinterpret_cast<const char*>(body), length);
    if (keyword + 2 <= length) {
      InflateChunk(scan, name, body, keyword, body + keyword + 2, length - keyword - 2, &metadata.icc);
    }
  } else if (name == "eXIf") {
    metadata.kinds |= kExif;
    metadata.exif.assign(body, body + length);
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

void ScanPng(const uint8_t* data, size_t size, ContainerInfo* info) {
  PngScan scan;
  scan.info = info;
  size_t at = 8;
  bool sawHeader = false, sawData = false;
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
    } else if (name == "IDAT") {
      sawData = true;
    } else if (name == "IEND") {
      if (!sawData) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image data)");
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

void ScanJpegApp(uint8_t marker, const uint8_t* body, size_t length, ContainerInfo* info,
                 std::map<int, std::vector<uint8_t>>* iccPieces, Carried* comments, bool* sawJfif) {
  Metadata* metadata = &info->metadata;
  if (marker == 0xE0 && !*sawJfif && StartsWith(body, length, "JFIF", 5) && length >= 12) {
    *sawJfif = true;
    const uint16_t x = Be16(body + 8), y = Be16(body + 10);
    static const Resolution::Unit kUnits[] = {Resolution::Unit::kAspect, Resolution::Unit::kPerInch,
                                              Resolution::Unit::kPerCentimetre};
    if (x > 0 && y > 0 && body[7] < 3) info->resolution = {kUnits[body[7]], double(x), double(y)};
  } else if (marker == 0xE1 && StartsWith(body, length, kExifHeader, 6)) {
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
  } else if (marker == 0xED && StartsWith(body, length, kPhotoshopHeader, sizeof kPhotoshopHeader)) {
    // Resources too many for one segment continue in the next.
    metadata->photoshop.insert(metadata->photoshop.end(), body + sizeof kPhotoshopHeader, body + length);
  } else if (marker == 0xFE && length > 0 && Room(comments, length, kText, metadata)) {
    metadata->comments.emplace_back(reinterpret_cast<const char*>(body), length);
  }
}

void ScanJpeg(const uint8_t* data, size_t size, ContainerInfo* info) {
  std::map<int, std::vector<uint8_t>> iccPieces;
  Carried comments;
  bool sawFrame = false, sawJfif = false;
  JpegSegments segments(data, size, /*lenient=*/false);
  JpegSegment segment;
  while (segments.Next(&segment)) {
    const uint8_t marker = segment.marker;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && segment.length >= 5) {
      sawFrame = true;
      info->bitsPerChannel = segment.body[0];
      Claim(info, Be16(segment.body + 3), Be16(segment.body + 1));
    } else if (marker >= 0xE0 || marker == 0xFE) {
      ScanJpegApp(marker, segment.body, segment.length, info, &iccPieces, &comments, &sawJfif);
    }
  }
  switch (segments.end()) {
    case JpegWalkEnd::kCutShort: return Truncated(info);
    case JpegWalkEnd::kMarkerMissing:
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (a JPEG marker is missing)");
    case JpegWalkEnd::kImpossibleLength:
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (a segment length is impossible)");
    case JpegWalkEnd::kEndOfImage:
      if (!sawFrame) Fault(info, Soundness::kCorrupt, "the file is corrupt (no image in it)");
      break;
  }
  Metadata& metadata = info->metadata;
  for (const auto& piece : iccPieces) metadata.icc.insert(metadata.icc.end(), piece.second.begin(), piece.second.end());
  if (IptcFromPhotoshop(metadata.photoshop.data(), metadata.photoshop.size(), &metadata.iptc)) metadata.kinds |= kIptc;
  // Without JFIF's density, a camera's file states its resolution in EXIF.
  if (!sawJfif && !metadata.exif.empty()) info->resolution = ExifResolution(metadata.exif);
}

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
      sawImage = true;
    } else if (first) {
      return Fault(info, Soundness::kCorrupt, "the file is corrupt (no WebP image header)");
    } else if (name == "ANMF") {
      if (length < 16) return Fault(info, Soundness::kCorrupt, "the file is corrupt (an animation frame is short)");
      ++frames;
    } else if (name == "ICCP" && !(metadata.kinds & kColourProfile)) {  // the first of each, as libwebp takes it
      metadata.kinds |= kColourProfile;
      metadata.icc.assign(body, body + length);
    } else if (name == "EXIF" && !(metadata.kinds & kExif)) {
      // Some writers keep the "Exif\0\0" of a JPEG's APP1 before the structure.
      const size_t skip = StartsWith(body, length, kExifHeader, 6) ? 6 : 0;
      metadata.kinds |= kExif;
      metadata.exif.assign(body + skip, body + length);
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

// Writes TIFF structures in one byte order.
class TiffWriter {
 public:
  explicit TiffWriter(bool little) : little_(little) {}
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }
  void Put16(uint32_t value) { Put(value, 2); }
  void Put32(uint32_t value) { Put(value, 4); }
  void Set32(size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes_[at + i] = Byte(value, i, 4);
  }

 private:
  uint8_t Byte(uint32_t value, size_t i, size_t width) const {
    return static_cast<uint8_t>(value >> (8 * (little_ ? i : width - 1 - i)));
  }
  void Put(uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_.push_back(Byte(value, i, width));
  }

  bool little_;
  std::vector<uint8_t> bytes_;
};

struct CopiedEntry {
  uint16_t tag;
  uint64_t from;  // the entry in the source; 0 for the pointer to the next directory written
};

// Appends a directory of `entries` to `out`, then the values too long to
// sit in them; the pointer entry's value position goes to `*pointerAt`.
// False when `out` would grow past `limit`.
bool CopyDirectory(const TiffReader& tiff, std::vector<CopiedEntry> entries, TiffWriter* out, size_t* pointerAt,
                   size_t limit) {
  std::stable_sort(entries.begin(), entries.end(), [](const CopiedEntry& a, const CopiedEntry& b) { return a.tag < b.tag; });
  if (out->size() + 6 + 12 * entries.size() > limit) return false;
  out->Put16(static_cast<uint32_t>(entries.size()));
  std::vector<std::pair<size_t, uint64_t>> later;  // where an offset goes, and whose values
  for (const CopiedEntry& entry : entries) {
    out->Put16(entry.tag);
    if (entry.from == 0) {
      out->Put16(4);
      out->Put32(1);
      *pointerAt = out->size();
      out->Put32(0);
      continue;
    }
    uint64_t at = 0, length = 0;
    tiff.Values(entry.from, &at, &length);
    out->Put16(tiff.U16(entry.from + 2));
    out->Put32(tiff.U32(entry.from + 4));
    if (length <= 4) {
      out->bytes().insert(out->bytes().end(), tiff.At(entry.from + 8), tiff.At(entry.from + 12));
    } else {
      later.push_back({out->size(), entry.from});
      out->Put32(0);
    }
  }
  out->Put32(0);  // no next directory
  for (const auto& value : later) {
    uint64_t at = 0, length = 0;
    tiff.Values(value.second, &at, &length);
    if (length > limit - out->size()) return false;
    out->Set32(value.first, static_cast<uint32_t>(out->size()));
    out->bytes().insert(out->bytes().end(), tiff.At(at), tiff.At(at + length));
    if (length & 1) out->bytes().push_back(0);
  }
  return true;
}

// A TIFF's EXIF as a structure of its own, as a JPEG's APP1 or a PNG's eXIf
// holds it: the first directory's descriptive tags (orientation, camera,
// time, author) with a pointer to a copy of the EXIF directory. Its
// interoperability directory is left out; the whole is at most what one
// JPEG segment holds.
std::vector<uint8_t> ExifFromTiff(const TiffReader& tiff, uint64_t ifd, uint64_t exifPointer) {
  constexpr size_t kLimit = 65533 - 6;
  static const uint16_t kDescriptive[] = {270, 271, 272, 274, 305, 306, 315, 33432};
  uint32_t exifIfd = 0;
  if (!tiff.Value(exifPointer, 0, &exifIfd) || !tiff.HasDirectory(exifIfd)) return {};
  const auto usable = [&](uint64_t entry) {
    uint64_t at = 0, length = 0;
    return tiff.Values(entry, &at, &length);
  };
  std::vector<CopiedEntry> first = {{34665, 0}}, exif;
  for (uint16_t i = 0; i < tiff.U16(ifd); ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    const uint16_t tag = tiff.U16(entry);
    if (std::find(std::begin(kDescriptive), std::end(kDescriptive), tag) != std::end(kDescriptive) && usable(entry)) {
      first.push_back({tag, entry});
    }
  }
  for (uint16_t i = 0; i < tiff.U16(exifIfd); ++i) {
    const uint64_t entry = exifIfd + 2 + 12ull * i;
    if (tiff.U16(entry) != 40965 && usable(entry)) exif.push_back({tiff.U16(entry), entry});
  }
  TiffWriter out(tiff.little());
  out.bytes() = tiff.little() ? std::vector<uint8_t>{'I', 'I', 42, 0} : std::vector<uint8_t>{'M', 'M', 0, 42};
  out.Put32(8);
  size_t pointerAt = 0, unused = 0;
  if (!CopyDirectory(tiff, first, &out, &pointerAt, kLimit)) return {};
  out.Set32(pointerAt, static_cast<uint32_t>(out.size()));
  if (!CopyDirectory(tiff, exif, &out, &unused, kLimit)) return {};
  return std::move(out.bytes());
}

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

// The bytes of a TIFF's strips or tiles in all (as a double: many counts of
// up to 2^32 each): as many as `offsets` names, which TiffPiecesInside has
// found in the file.
double TiffDataBytes(const TiffReader& tiff, uint64_t offsets, uint64_t counts) {
  double sum = 0;
  const uint32_t pieces = tiff.U32(offsets + 4);
  for (uint32_t i = 0; i < pieces; ++i) {
    uint32_t count = 0;
    if (!tiff.Value(counts, i, &count)) break;
    sum += count;
  }
  return sum;
}

// The least data, in bytes, from which a TIFF compression can give a
// picture of `width` × `height` pixels of `bits` bits (one sample a pixel,
// the least any layout needs), by the best case of each scheme; 0 for a
// scheme without a known bound. Data smaller than this cannot hold the
// picture, whatever its bytes.
double LeastTiffData(uint32_t compression, double width, double height, uint32_t bits) {
  const double bytes = height * std::ceil(width * bits / 8);
  switch (compression) {
    case 1: return bytes;                 // stored
    case 2: return height;                // CCITT modified Huffman: each row starts on a byte
    case 3: case 4: return height / 8;    // CCITT T.4 and T.6: one bit for a row like the one above
    case 5: return bytes * 9 / 8 / 4096;  // LZW: a code of at least 9 bits gives at most 4096 bytes
    case 6: case 7: return width * height / 64 / 8;  // JPEG: at least a bit for each 8 x 8 block
    case 8: case 32946: return bytes / 1032;  // Deflate: at most 1032 bytes from one
    case 32773: return bytes / 64;            // PackBits: at most 128 bytes from two
  }
  return 0;
}

// The first page's layout in words, for a message when the system's
// decoder does not read it: "64 bits a pixel (4 samples of 16 bits), Deflate".
std::string TiffVariant(uint32_t bits, uint32_t samples, uint32_t photometric, uint32_t compression,
                        uint32_t sampleFormat, bool tiled) {
  static const char* const kColours[] = {"grey", "grey", "RGB", "palette", "mask", "CMYK", "YCbCr", "", "CIE L*a*b*"};
  static const struct {
    uint32_t code;
    const char* name;
  } kCompressions[] = {{1, "uncompressed"}, {2, "CCITT modified Huffman"}, {3, "CCITT T.4"}, {4, "CCITT T.6"},
                       {5, "LZW"}, {6, "old-style JPEG"}, {7, "JPEG"}, {8, "Deflate"}, {32946, "Deflate"},
                       {32773, "PackBits"}, {34712, "JPEG 2000"}, {34887, "LERC"}, {34925, "LZMA"},
                       {50000, "Zstandard"}, {50001, "WebP"}};
  std::string text = std::to_string(static_cast<uint64_t>(bits) * samples) + " bits a pixel (" +
                     std::to_string(samples) + (samples == 1 ? " sample of " : " samples of ") + std::to_string(bits) +
                     (sampleFormat == 3 ? " bits, floating point" : " bits") +
                     (photometric < 9 && kColours[photometric][0] ? std::string(", ") + kColours[photometric] : "") + ")";
  std::string method = "compression " + std::to_string(compression);
  for (const auto& known : kCompressions) {
    if (known.code == compression) method = known.name;
  }
  return text + ", " + method + (tiled ? ", in tiles" : "");
}

void ScanTiffFirstPage(const TiffReader& tiff, uint64_t ifd, ContainerInfo* info) {
  Metadata& metadata = info->metadata;
  const uint16_t entries = tiff.U16(ifd);
  uint32_t width = 0, height = 0;
  uint32_t bits = 1, samples = 1, compression = 1, sampleFormat = 1;  // what the fields mean when absent
  uint32_t photometric = 9;  // none: not said
  bool tiled = false;
  uint64_t offsets = 0, counts = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    switch (tiff.U16(entry)) {
      case 256: tiff.Value(entry, 0, &width); break;
      case 257: tiff.Value(entry, 0, &height); break;
      case 258: if (tiff.Value(entry, 0, &bits)) info->bitsPerChannel = static_cast<int>(bits); break;
      case 259: tiff.Value(entry, 0, &compression); break;
      case 262: tiff.Value(entry, 0, &photometric); break;
      case 277: tiff.Value(entry, 0, &samples); break;
      case 339: tiff.Value(entry, 0, &sampleFormat); break;
      case 273: offsets = entry; break;
      case 324: offsets = entry; tiled = true; break;
      case 279: case 325: counts = entry; break;
      case 700: {
        std::vector<uint8_t> xmp;
        metadata.kinds |= kXmp;
        if (tiff.Bytes(entry, &xmp)) metadata.xmp.assign(xmp.begin(), xmp.end());
        break;
      }
      case 33723:  // IPTC-NAA: the records, whatever type the writer chose
        if (tiff.Bytes(entry, &metadata.iptc) && !metadata.iptc.empty()) metadata.kinds |= kIptc;
        break;
      case 34665:  // the EXIF directory inside this file's own structure
        metadata.kinds |= kExif;
        metadata.exif = ExifFromTiff(tiff, ifd, entry);
        break;
      case 34675:
        metadata.kinds |= kColourProfile;
        tiff.Bytes(entry, &metadata.icc);
        break;
    }
  }
  info->resolution = TiffResolution(tiff, ifd);
  Claim(info, width, height);
  info->variant = TiffVariant(bits, samples, photometric, compression, sampleFormat, tiled);
  if (offsets == 0 || counts == 0) return Fault(info, Soundness::kCorrupt, "the file is corrupt (no image data)");
  if (!TiffPiecesInside(tiff, offsets, counts)) return Truncated(info);
  // Before a decoder allocates the picture that the header claims.
  if (TiffDataBytes(tiff, offsets, counts) < LeastTiffData(compression, width, height, bits)) Truncated(info);
}

void ScanTiff(const uint8_t* data, size_t size, ContainerInfo* info) {
  const TiffReader tiff(data, size);
  if (!tiff.Has(0, 8)) return Truncated(info);
  uint64_t ifd = tiff.U32(4);
  std::set<uint64_t> seen;
  uint32_t pages = 0;
  while (ifd != 0) {
    if (!seen.insert(ifd).second) return Fault(info, Soundness::kCorrupt, "the file is corrupt (its pages form a loop)");
    if (!tiff.HasDirectory(ifd)) return Truncated(info);
    const uint64_t entries = tiff.U16(ifd);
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
  } else if (IsTiff(data, size)) {
    info.container = Container::kTiff;
    ScanTiff(data, size, &info);
  } else if (StartsWith(data, size, "RIFF", 4) && size >= 12 && memcmp(data + 8, "WEBP", 4) == 0) {
    info.container = Container::kWebp;
    ScanWebp(data, size, &info);
  }
  return info;
}

void ClearTiffPadding(std::vector<uint8_t>* bytes) {
  const uint8_t* data = bytes->data();
  const size_t size = bytes->size();
  if (!IsTiff(data, size)) return;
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
  const uint16_t entries = tiff.U16(ifd);
  uint64_t offsets = 0, counts = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    const uint16_t type = tiff.U16(entry + 2);
    // A type past the reader's table counts a byte a value.
    const uint64_t length = static_cast<uint64_t>(tiff.U32(entry + 4)) * (type < 13 ? TiffReader::TypeSize(type) : 1);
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
  } kNames[] = {{kColourProfile, "colour profile"}, {kExif, "EXIF"}, {kXmp, "XMP"}, {kText, "text"},
                {kIptc, "IPTC"}, {kColourInfo, "PNG colour chunks"}, {kOtherChunks, "other PNG chunks"}};
  std::string text;
  for (const auto& name : kNames) {
    if (kinds & name.kind) text += (text.empty() ? "" : ", ") + std::string(name.name);
  }
  return text;
}
