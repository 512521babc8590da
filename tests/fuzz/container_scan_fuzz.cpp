// The container scan over any bytes, and what it finds carried into a JPEG
// and found there again.
//
// Input layout: the whole input is an image file (any format, or none).
// Seeds: make_seeds.py writes small PNG, JPEG, GIF, BMP (RLE too) and TIFF
// files with every kind of metadata the scan reads.
//
// What must hold: the scan reads only the bytes given (ASan sees the
// buffer's end) and allocates within its bounds (libFuzzer's memory limit);
// its verdict holds together (a reason for every fault, the carried pieces
// within kMaxCarriedPieces, no empty comment, a kind for every piece found,
// a resolution with both numbers or none); and the metadata embedded in a
// small JPEG is found there again byte for byte, wherever a JPEG segment has
// room for it, with the JPEG's own bytes after it untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "host/images/container.h"
#include "host/images/metadata_embed.h"
#include "host/images/metadata_words.h"
#include "host/images/tiff_padding.h"
#include "tests/support/metadata_splice.h"

namespace {

// SOI, JFIF (aspect 1:1), a baseline 8 x 8 frame, a scan of four bytes, EOI.
const std::vector<uint8_t> kJpeg = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00,
    0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xD9};
constexpr size_t kJpegHead = 20;  // SOI and JFIF: the segments go after them

constexpr size_t kSegmentRoom = 65533;

void CheckVerdict(const ContainerInfo& info) {
  FUZZ_CHECK((info.soundness == Soundness::kWhole) == info.problem.empty());
  const Metadata& m = info.metadata;
  FUZZ_CHECK((m.partial & ~m.kinds) == 0);
  FUZZ_CHECK(m.comments.size() <= kMaxCarriedPieces);
  FUZZ_CHECK(m.pngText.size() <= kMaxCarriedPieces);
  FUZZ_CHECK(m.pngChunks.size() <= kMaxCarriedPieces);
  for (const std::string& comment : m.comments) FUZZ_CHECK(!comment.empty());
  for (const auto& chunk : m.pngText) FUZZ_CHECK(chunk.size() >= 4);
  for (const auto& chunk : m.pngChunks) FUZZ_CHECK(chunk.size() >= 4);
  FUZZ_CHECK(m.icc.empty() || (m.kinds & kColourProfile));
  FUZZ_CHECK(m.pngIccChunk.empty() || (m.kinds & kColourProfile));
  FUZZ_CHECK(m.exif.empty() || (m.kinds & kExif));
  FUZZ_CHECK(m.xmp.empty() || (m.kinds & kXmp));
  FUZZ_CHECK(m.iptc.empty() || (m.kinds & kIptc));
  FUZZ_CHECK((m.comments.empty() && m.pngText.empty()) || (m.kinds & kText));
  FUZZ_CHECK(m.pngChunks.empty() || (m.kinds & (kColourInfo | kOtherChunks)));
  const Resolution& r = info.resolution;
  if (r.unit == Resolution::Unit::kNone) {
    FUZZ_CHECK(r.x == 0 && r.y == 0);
  } else {
    FUZZ_CHECK(r.x > 0 && r.y > 0);
  }
  FUZZ_CHECK(info.frames >= 1);
  (void)DescribeMetadataKinds(m.kinds);
}

// Embeds `m` in the JPEG above and scans the result.
void CheckJpegReadBack(const Metadata& m) {
  const std::vector<uint8_t> out = EmbedInJpeg(kJpeg, m);
  const ContainerInfo back = ScanContainer(out.data(), out.size());
  FUZZ_CHECK(back.soundness == Soundness::kWhole);
  FUZZ_CHECK(out.size() >= kJpeg.size());
  FUZZ_CHECK(std::equal(kJpeg.begin(), kJpeg.begin() + kJpegHead, out.begin()));
  FUZZ_CHECK(std::equal(kJpeg.begin() + kJpegHead, kJpeg.end(), out.end() - (kJpeg.size() - kJpegHead)));
  const Metadata& b = back.metadata;
  if (!m.exif.empty() && m.exif.size() + 6 <= kSegmentRoom) FUZZ_CHECK(b.exif == m.exif);
  if (!m.xmp.empty() && m.xmp.size() + 29 <= kSegmentRoom) FUZZ_CHECK(b.xmp == m.xmp);
  if (!m.icc.empty() && m.icc.size() <= 255 * (kSegmentRoom - 14)) FUZZ_CHECK(b.icc == m.icc);
  std::vector<std::string> fitting;
  for (const std::string& comment : m.comments) {
    if (comment.size() <= kSegmentRoom) fitting.push_back(comment);
  }
  FUZZ_CHECK(b.comments == fitting);
  if (!m.photoshop.empty()) FUZZ_CHECK(b.photoshop == m.photoshop);
  if (!m.iptc.empty()) FUZZ_CHECK(b.iptc == m.iptc);
  FUZZ_CHECK((b.kinds & ~(kColourProfile | kExif | kXmp | kText | kIptc)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ContainerInfo info = ScanContainer(data, size);
  CheckVerdict(info);
  CheckJpegReadBack(info.metadata);
  std::vector<uint8_t> copy(data, data + size);
  ClearTiffPadding(&copy);
  FUZZ_CHECK(copy.size() == size);
  return 0;
}
