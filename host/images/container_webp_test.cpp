// The container scan's reading of WebP files: the RIFF's chunks walked
// against the file's size, the picture's size from its header, the frames
// of an animation and the metadata chunks. The files are built here byte by
// byte; the scan looks at structure only, never at the compressed data.
#include "host/images/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_bytes.h"

namespace {

using test_bytes::Le16;
using test_bytes::Le32;

// Keeps the low three bytes of the little-endian 32-bit form and drops the top one, so a value of
// 2^24 or more loses its high bits. The largest that fits is 0xFFFFFF.
std::string Le24(uint32_t v) { return Le32(v).substr(0, 3); }

// The length field counts the data without its pad byte, while the next chunk starts after the
// pad. "profile" gives a length of 7 but takes 8 + 7 + 1 = 16 bytes.
std::string Chunk(const std::string& name, const std::string& data) {
  return name + Le32(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// The RIFF size covers "WEBP" and the chunks but not the 8 bytes before them, so the scan's end, 8
// + size, falls exactly on the file's last byte.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WEBP" + chunks; }

// A lossy key frame's header of `width` × `height` whose first partition
// (filler) is `partition` bytes long, and the chunk holds `held` of them.
std::string Vp8Frame(uint32_t width, uint32_t height, uint32_t partition, uint32_t held) {
  // The partition's length sits above the five low bits, where the scan gets it back with a shift
  // by 5. The tag has 24 bits, which leaves 19 for the length; the largest used here, 131070,
  // fits.
  const uint32_t tag = 0x10 | partition << 5;  // a shown key frame of version 0
  // The chunk's length is 10 + `held`, independent of what the tag claims. A test can thus promise
  // 40 bytes and hold 39, which the scan refuses.
  return Chunk("VP8 ", Le24(tag) + std::string("\x9d\x01\x2a", 3) + Le16(width) + Le16(height) +
                           std::string(held, '\x11'));
}

// One with a bit a macroblock in its first partition.
std::string Vp8(uint32_t width, uint32_t height) {
  // The two bits above each 14-bit side are scale bits, masked off here or they would inflate the
  // count. Sides round up to whole macroblocks and the bits to whole bytes: 640 x 480 is 40 * 30 =
  // 1200 macroblocks, so 150 bytes.
  const uint32_t bytes = (((width & 0x3FFF) + 15) / 16 * (((height & 0x3FFF) + 15) / 16) + 7) / 8;
  // The sides go in unmasked, so that scale bits set by a test reach the scan.
  return Vp8Frame(width, height, bytes, bytes);
}

// A lossless header of `width` × `height` (with the alpha bit), then filler.
std::string Vp8l(uint32_t width, uint32_t height) {
  // Each side is stored less one, the width in the low 14 bits and the height above it, so neither
  // may be 0. The data is 10 bytes long, which needs no pad.
  return Chunk("VP8L", "\x2f" + Le32((width - 1) | (height - 1) << 14 | 1u << 28) + std::string(5, '\x22'));
}

std::string Vp8x(uint8_t flags, uint32_t width, uint32_t height) {
  // The body is 10 bytes: the flags, three reserved bytes, then the canvas sides less one. A side
  // of 1 << 24 is therefore stored as 0xFFFFFF, the largest that fits.
  return Chunk("VP8X", std::string(1, static_cast<char>(flags)) + std::string(3, '\0') + Le24(width - 1) + Le24(height - 1));
}

std::string Anmf(uint32_t width, uint32_t height) {
  // Five 24-bit fields (position, size, duration) and a flag byte make the 16 bytes of placement;
  // the scan looks for the frame's own chunks right after them.
  return Chunk("ANMF", Le24(0) + Le24(0) + Le24(width - 1) + Le24(height - 1) + Le24(100) + std::string(1, '\0') +
                           Vp8l(width, height));
}

// The metadata test compares the scanned profile with a second call of this, so each call must
// give the same bytes.
std::string Icc() { return test_bytes::IccProfile(130, 'c'); }

ContainerInfo Scan(const std::string& file) {
  // These bytes are gone when the function returns, so the result must own whatever it keeps of
  // the file.
  const std::vector<uint8_t> bytes = test_bytes::AsBytes(file);
  return ScanContainer(bytes.data(), bytes.size());
}

// A little-endian EXIF structure with XResolution 300/1 and unit inch.
std::string ExifAt300Dpi() {
  // The offset 50 is 8 bytes of header, 2 of entry count, 3 * 12 of entries and 4 of
  // next-directory pointer. Both resolutions point at the same fraction there, so adding an entry
  // means moving the offset by 12.
  const std::string entries = Le16(282) + Le16(5) + Le32(1) + Le32(50) + Le16(283) + Le16(5) + Le32(1) + Le32(50) +
                              Le16(296) + Le16(3) + Le32(1) + Le32(2);
  // The explicit length keeps the zero byte, which would otherwise end the literal.
  return std::string("II*\0", 4) + Le32(8) + Le16(3) + entries + Le32(0) + Le32(300) + Le32(1);
}

// An animation takes its size from the canvas and its count from the ANMF chunks, so frames of 10
// x 10 or 20 x 5 do not change 4000 x 3000. A still picture counts as one frame.
TEST(ScanWebp, SizeAndFramesFromTheHeadersAlone) {
  const struct {
    const char* name;
    std::string file;
    uint32_t width, height, frames;
  } cases[] = {
      {"lossy", Riff(Vp8(640, 480)), 640, 480, 1},
      {"lossy, the scale bits set", Riff(Vp8(0xC000 | 300, 0x4000 | 200)), 300, 200, 1},
      {"lossless", Riff(Vp8l(16383, 7)), 16383, 7, 1},
      {"extended with alpha", Riff(Vp8x(0x10, 33, 44) + Chunk("ALPH", "\0\0") + Vp8(33, 44)), 33, 44, 1},
      {"an animation of three frames, the canvas larger than any",
       Riff(Vp8x(0x02, 4000, 3000) + Chunk("ANIM", std::string(6, '\0')) + Anmf(10, 10) + Anmf(20, 5) + Anmf(1, 1)),
       4000, 3000, 3},
      {"the canvas's 24-bit sides", Riff(Vp8x(0x02, 1 << 24, 1 << 24) + Anmf(1, 1)), 1u << 24, 1u << 24, 1},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    EXPECT_EQ(info.container, Container::kWebp) << c.name;
    EXPECT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    EXPECT_TRUE(info.sizeKnown) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
    EXPECT_EQ(info.frames, c.frames) << c.name;
  }
}

TEST(ScanWebp, AHostileRiffIsRefusedInWords) {
  // The file is 12 + 18 + 16 + 18 = 64 bytes, with an odd-length chunk in the middle so that the
  // walk has to step over a pad byte.
  const std::string whole = Riff(Vp8x(0x00, 8, 8) + Chunk("ICCP", "profile") + Vp8l(8, 8));
  std::string longer = whole;
  // Bytes 4 to 7 are the RIFF size; one beyond the file's end reads as a cut file, not a corrupt
  // one.
  longer.replace(4, 4, Le32(0x7FFFFFF0));
  std::string lying = Riff(Vp8x(0x00, 8, 8) + Vp8l(8, 8));
  lying.replace(12 + 18 + 4, 4, Le32(0xFFFFFFFF));  // the VP8L chunk's length
  std::string tiny = whole.substr(0, 12);
  // A size of 2 puts the end at byte 10, inside the 12-byte header. The file still holds those 10
  // bytes, so the truncation check passes and the impossible size is what gets reported.
  tiny.replace(4, 4, Le32(2));
  const struct {
    const char* name;
    std::string file;
    Soundness soundness;
    const char* problem;
  } cases[] = {
      {"cut in its image data", whole.substr(0, whole.size() - 3), Soundness::kTruncated, "the file is truncated"},
      {"a RIFF size of 2 GB in a small file", longer, Soundness::kTruncated, "the file is truncated"},
      {"a RIFF size smaller than its header", tiny, Soundness::kCorrupt, "its RIFF size is impossible"},
      {"a chunk length past the RIFF", lying, Soundness::kCorrupt, "a chunk runs past the end of its RIFF"},
      {"a chunk header cut by the RIFF's end", Riff(Vp8l(8, 8) + "EXI"), Soundness::kCorrupt,
       "a chunk runs past the end of its RIFF"},
      {"no image chunk", Riff(Vp8x(0x00, 8, 8) + Chunk("EXIF", "II*")), Soundness::kCorrupt, "no image in it"},
      {"an animation without frames", Riff(Vp8x(0x02, 8, 8) + Chunk("ANIM", std::string(6, '\0'))),
       Soundness::kCorrupt, "no image in it"},
      {"an unknown first chunk", Riff(Chunk("WZQR", "x") + Vp8l(8, 8)), Soundness::kCorrupt, "no WebP image header"},
      {"a short VP8X", Riff(Chunk("VP8X", "\0\0\0\0") + Vp8l(8, 8)), Soundness::kCorrupt, "its WebP header is short"},
      {"a lossy chunk without its start code", Riff(Chunk("VP8 ", std::string(10, '\0'))), Soundness::kCorrupt,
       "its image data has no valid header"},
      {"a lossless chunk without its signature", Riff(Chunk("VP8L", std::string(10, '\0'))), Soundness::kCorrupt,
       "its image data has no valid header"},
      {"an image larger than its canvas", Riff(Vp8x(0x00, 8, 8) + Vp8(16000, 16000)), Soundness::kCorrupt,
       "its image is not the size of its canvas"},
      {"a short animation frame", Riff(Vp8x(0x02, 8, 8) + Chunk("ANMF", "\0\0\0")), Soundness::kCorrupt,
       "an animation frame is short"},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    EXPECT_EQ(info.container, Container::kWebp) << c.name;
    EXPECT_EQ(info.soundness, c.soundness) << c.name << ": " << info.problem;
    // The table holds only the telling part of each message, since the scan wraps its reasons in
    // "the file is corrupt (...)".
    EXPECT_NE(info.problem.find(c.problem), std::string::npos) << c.name << ": " << info.problem;
  }
  // The unaltered file has to pass, or the refusals of its altered and shortened copies would
  // prove nothing.
  EXPECT_EQ(Scan(whole).soundness, Soundness::kWhole) << Scan(whole).problem;
  // Every shorter file is refused.
  for (size_t size = 0; size < whole.size(); ++size) {
    // The RIFF size still promises 64 bytes, so a prefix recognised as WebP is truncated; one too
    // short to be recognised counts as refused too.
    const ContainerInfo info = Scan(whole.substr(0, size));
    EXPECT_TRUE(info.container != Container::kWebp || info.soundness != Soundness::kWhole) << size << " bytes";
  }
}

// The placement says 1 x 1 whatever the frame holds, because the scan weighs a frame by the size
// in its own VP8 header.
std::string AnmfOf(const std::string& frame) {
  return Chunk("ANMF", Le24(0) + Le24(0) + Le24(0) + Le24(0) + Le24(100) + std::string(1, '\0') + frame);
}

// A lossy frame's first partition holds every macroblock's modes, more than
// a bit each: one too short for its picture is refused before the picture
// is allocated, a still one and an animation's frame alike.
TEST(ScanWebp, AFirstPartitionTooShortForItsMacroblocksIsTruncated) {
  // A side of 16383 is 1024 macroblocks, so the picture needs 1048576 bits, or 131072 bytes. The
  // scan allows two bytes past the partition's end, which puts the limit at 131070: one byte less
  // gives 1048568 bits and is refused.
  const struct {
    const char* name;
    std::string file;
    Soundness soundness;
  } cases[] = {
      {"70 bytes claiming 16383 x 16383", Riff(Vp8Frame(16383, 16383, 30, 30)), Soundness::kTruncated},
      {"a bit a macroblock", Riff(Vp8Frame(16383, 16383, 131070, 131070)), Soundness::kWhole},
      {"less", Riff(Vp8Frame(16383, 16383, 131069, 131069)), Soundness::kTruncated},
      {"a partition longer than its chunk", Riff(Vp8Frame(16, 16, 40, 39)), Soundness::kTruncated},
      {"with alpha", Riff(Vp8x(0x10, 16000, 16000) + Chunk("ALPH", "\0\0") + Vp8Frame(16000, 16000, 40, 40)),
       Soundness::kTruncated},
      {"an animation's frame", Riff(Vp8x(0x02, 16000, 16000) + AnmfOf(Vp8Frame(16000, 16000, 40, 40))),
       Soundness::kTruncated},
      {"an animation's frame with alpha",
       Riff(Vp8x(0x02, 16000, 16000) + AnmfOf(Chunk("ALPH", "\0\0") + Vp8(16000, 16000))), Soundness::kWhole},
      {"lossless, which a few bytes can fill", Riff(Vp8l(16383, 16383)), Soundness::kWhole},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    EXPECT_EQ(info.soundness, c.soundness) << c.name << ": " << info.problem;
  }
}

TEST(ScanWebp, ProfileExifAndXmpAreItsMetadataAndTheExifItsResolution) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  // The expected bytes start at the byte-order mark, so the case with the "Exif" prefix passes
  // only if the scan strips those six bytes.
  const std::string exif = ExifAt300Dpi();
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"the EXIF structure alone", Riff(Vp8x(0x2C, 8, 8) + Chunk("ICCP", Icc()) + Vp8l(8, 8) +
                                        Chunk("EXIF", exif) + Chunk("XMP ", xmp))},
      {"after a JPEG's \"Exif\\0\\0\"", Riff(Vp8x(0x2C, 8, 8) + Chunk("ICCP", Icc()) + Vp8l(8, 8) +
                                             Chunk("EXIF", std::string("Exif\0\0", 6) + exif) + Chunk("XMP ", xmp))},
      {"the first of each, as libwebp's demux takes it",
       Riff(Vp8x(0x2C, 8, 8) + Chunk("ICCP", Icc()) + Vp8l(8, 8) + Chunk("EXIF", exif) + Chunk("XMP ", xmp) +
            Chunk("ICCP", "second") + Chunk("EXIF", "II*\0second") + Chunk("XMP ", "second"))},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    // Stops the test here, as the metadata of a refused file may be incomplete.
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    // Compares the whole set of bits, so a kind reported without its chunk fails as well as a
    // missing one.
    EXPECT_EQ(info.metadata.kinds, unsigned{kColourProfile | kExif | kXmp}) << c.name;
    EXPECT_EQ(std::string(info.metadata.icc.begin(), info.metadata.icc.end()), Icc()) << c.name;
    EXPECT_EQ(std::string(info.metadata.exif.begin(), info.metadata.exif.end()), exif) << c.name;
    EXPECT_EQ(info.metadata.xmp, xmp) << c.name;
    EXPECT_EQ(info.resolution.unit, Resolution::Unit::kPerInch) << c.name;
    EXPECT_EQ(info.resolution.x, 300) << c.name;
    EXPECT_EQ(info.resolution.y, 300) << c.name;
  }
  // Without EXIF there is no resolution at all, which shows that the 300 above came from the file
  // and not from a default.
  const ContainerInfo plain = Scan(Riff(Vp8l(8, 8)));
  EXPECT_EQ(plain.metadata.kinds, 0u);
  EXPECT_EQ(plain.resolution.unit, Resolution::Unit::kNone);
}

}  // namespace
