// The container scan of TIFF: its first page, its pages, and the metadata its
// tags carry.
#include "host/images/container_parts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "host/images/tiff_reader.h"

namespace container_scan {
namespace {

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
      case 34675: {
        std::vector<uint8_t> profile;
        tiff.Bytes(entry, &profile);
        TakeProfile(&metadata, std::move(profile));
        break;
      }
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

}  // namespace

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

}  // namespace container_scan
