/*
 * Builds payloads in memory for two container formats: each list function walks a Metadata in a
 * fixed order and appends entries, so the order of its statements is the order of the output.
 * Small helpers assemble the bytes by appending to a vector, and zlib does the packing. The input
 * is const and no state is kept between calls. An item too large for its JPEG form is left out
 * without a report, while a failure in StoredZlib throws.
 */
#include "host/images/metadata_embed.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/images/byte_order.h"

namespace {

void Append(std::vector<uint8_t>* out, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The text's terminating null is not copied, so callers append the separator themselves.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An iTXt chunk's data, uncompressed, without language or translation.
std::vector<uint8_t> ITxt(const std::string& keyword, const std::string& text) {
  std::vector<uint8_t> data = Bytes(keyword);
  const uint8_t fields[] = {0, 0, 0, 0, 0};  // keyword end, not compressed, method, no language, no translation
  Append(&data, fields, sizeof fields);
  Append(&data, text.data(), text.size());
  return data;
}

// The 16-bit length field counts its own two bytes, which leaves 65535 - 2.
constexpr size_t kJpegSegmentMax = 65533;  // bytes after the length field

// Whether a carried PNG chunk describes colour: these precede PLTE and IDAT.
bool IsColourChunk(const std::vector<uint8_t>& chunk) {
  static const char* const kColour[] = {"gAMA", "cHRM", "sRGB", "cICP"};
  // The size test comes first because memcmp reads four bytes.
  return chunk.size() >= 4 && std::any_of(std::begin(kColour), std::end(kColour), [&](const char* type) {
           return memcmp(chunk.data(), type, 4) == 0;
         });
}

// IPTC records as a PNG text chunk's data, the way ImageMagick writes a raw
// profile and exiftool reads one: keyword "Raw profile type iptc", then,
// deflated (zTXt), "\niptc\n" and the length in 8 columns, then the bytes in
// hexadecimal, 36 to a line, each line after a line break.
std::vector<uint8_t> IptcRawProfile(const std::vector<uint8_t>& iptc) {
  static const char kHex[] = "0123456789abcdef";
  char header[32];
  // Six characters, at most 20 digits of a 64-bit size and the null make 27, so the buffer holds
  // any length.
  snprintf(header, sizeof header, "\niptc\n%8zu", iptc.size());
  std::string text = header;
  for (size_t i = 0; i < iptc.size(); ++i) {
    // This also fires at i = 0, which ends the length's line. 40 bytes give one line of 72 digits
    // and one of 8.
    if (i % 36 == 0) text += '\n';
    text += kHex[iptc[i] >> 4];
    text += kHex[iptc[i] & 15];
  }
  text += '\n';
  std::vector<uint8_t> data = Bytes("Raw profile type iptc");
  data.push_back(0);
  data.push_back(0);  // deflate
  // packedSize goes in as the buffer's capacity and comes back as the bytes used, so only that
  // many are copied below.
  uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    // Empty means packing failed; PngMetadataChunks then omits the chunk.
    return {};
  }
  data.insert(data.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packedSize));
  return data;
}

// Photoshop's image resources holding one: the IPTC records (0x0404, no name).
std::vector<uint8_t> PhotoshopResourcesOf(const std::vector<uint8_t>& iptc) {
  // The last two zeros are the empty name: a length byte of 0 and its padding to an even size.
  std::vector<uint8_t> out = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
  AppendBe32(static_cast<uint32_t>(iptc.size()), &out);
  Append(&out, iptc.data(), iptc.size());
  // The padding is not counted in the length: 5 bytes of records are stored as length 5 and 6
  // bytes.
  if (iptc.size() & 1) out.push_back(0);
  return out;
}

// A segment's data: its header, then the bytes.
std::vector<uint8_t> Segment(const std::string& header, const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(header.begin(), header.end());
  Append(&out, data, size);
  return out;
}

}  // namespace

std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_NO_COMPRESSION) != Z_OK) {
    // The buffer has compressBound's size, so running out of memory is the failure left to report.
    throw std::bad_alloc();
  }
  out.resize(size);
  return out;
}

std::vector<PngChunkData> PngMetadataChunks(const Metadata& metadata) {
  std::vector<PngChunkData> chunks;
  // Splits each carried chunk into its four-byte type and its data. Called once with true and once
  // with false, it emits every chunk of at least four bytes exactly once, in the input's order
  // within each pass; shorter ones are skipped.
  const auto carried = [&](bool colour) {
    for (const std::vector<uint8_t>& chunk : metadata.pngChunks) {
      if (chunk.size() >= 4 && IsColourChunk(chunk) == colour) {
        chunks.push_back({std::string(chunk.begin(), chunk.begin() + 4), std::vector<uint8_t>(chunk.begin() + 4, chunk.end())});
      }
    }
  };
  carried(true);
  // An iCCP chunk from the input is passed on unchanged and wins over the plain profile, so two
  // are never written.
  if (!metadata.pngIccChunk.empty()) {
    chunks.push_back({"iCCP", metadata.pngIccChunk});
  } else if (!metadata.icc.empty()) {
    std::vector<uint8_t> iccp = Bytes("ICC Profile");
    const uint8_t endAndMethod[] = {0, 0};
    Append(&iccp, endAndMethod, 2);
    const std::vector<uint8_t> packed = StoredZlib(metadata.icc);
    Append(&iccp, packed.data(), packed.size());
    chunks.push_back({"iCCP", std::move(iccp)});
  }
  if (!metadata.exif.empty()) chunks.push_back({"eXIf", metadata.exif});
  if (!metadata.xmp.empty()) chunks.push_back({"iTXt", ITxt("XML:com.adobe.xmp", metadata.xmp)});
  for (const std::vector<uint8_t>& text : metadata.pngText) {
    chunks.push_back({std::string(text.begin(), text.begin() + 4), std::vector<uint8_t>(text.begin() + 4, text.end())});
  }
  for (const std::string& comment : metadata.comments) chunks.push_back({"iTXt", ITxt("Comment", comment)});
  if (!metadata.iptc.empty()) {
    std::vector<uint8_t> profile = IptcRawProfile(metadata.iptc);
    if (!profile.empty()) chunks.push_back({"zTXt", std::move(profile)});
  }
  carried(false);
  return chunks;
}

std::vector<JpegSegmentData> JpegMetadataSegments(const Metadata& metadata) {
  std::vector<JpegSegmentData> segments;
  // The explicit length keeps both nulls, at which a plain C string would end. EXIF may therefore
  // take up to 65533 - 6 = 65527 bytes.
  const std::string exifHeader("Exif\0\0", 6);
  if (!metadata.exif.empty() && metadata.exif.size() + exifHeader.size() <= kJpegSegmentMax) {
    segments.push_back({0xE1, Segment(exifHeader, metadata.exif.data(), metadata.exif.size())});
  }
  const std::string xmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
  if (!metadata.xmp.empty() && metadata.xmp.size() + xmpHeader.size() <= kJpegSegmentMax) {
    segments.push_back(
        {0xE1, Segment(xmpHeader, reinterpret_cast<const uint8_t*>(metadata.xmp.data()), metadata.xmp.size())});
  }
  if (!metadata.icc.empty()) {
    constexpr size_t kPiece = kJpegSegmentMax - 14;  // "ICC_PROFILE\0", sequence number, count
    // Rounds up: 100000 bytes make two pieces, of 65519 and 34481.
    const size_t pieces = (metadata.icc.size() + kPiece - 1) / kPiece;
    // Number and count are one byte each, so a profile needing more than 255 pieces is omitted
    // whole rather than cut.
    if (pieces <= 255) {
      for (size_t i = 0; i < pieces; ++i) {
        std::string header("ICC_PROFILE\0", 12);
        // Pieces are numbered from 1, so the last number equals the count.
        header += static_cast<char>(i + 1);
        header += static_cast<char>(pieces);
        const size_t size = std::min(kPiece, metadata.icc.size() - i * kPiece);
        segments.push_back({0xE2, Segment(header, metadata.icc.data() + i * kPiece, size)});
      }
    }
  }
  // Photoshop's resources as they came (split over segments as they were
  // too), or made around IPTC records read from elsewhere.
  const std::vector<uint8_t> photoshop =
      !metadata.photoshop.empty() ? metadata.photoshop
                                  : metadata.iptc.empty() ? std::vector<uint8_t>() : PhotoshopResourcesOf(metadata.iptc);
  const std::string photoshopHeader("Photoshop 3.0\0", 14);
  constexpr size_t kPhotoshopPiece = kJpegSegmentMax - 14;
  // Each piece repeats the header but carries no number, so the segments must stay in this order
  // to be joined again. Empty resources give no segment.
  for (size_t at = 0; at < photoshop.size(); at += kPhotoshopPiece) {
    const size_t size = std::min(kPhotoshopPiece, photoshop.size() - at);
    segments.push_back({0xED, Segment(photoshopHeader, photoshop.data() + at, size)});
  }
  for (const std::string& comment : metadata.comments) {
    // A longer comment is left out, not split; an empty one still gets its segment.
    if (comment.size() <= kJpegSegmentMax) {
      segments.push_back({0xFE, Segment("", reinterpret_cast<const uint8_t*>(comment.data()), comment.size())});
    }
  }
  return segments;
}
