/*
 * Builds small PNG, JPEG, GIF, BMP and TIFF files in memory, byte by byte, and checks what the
 * container code makes of them. The builders append to a Bytes vector through Put and its
 * little-endian and chunk helpers, so a test can state an exact size, cut or damaged byte. Most
 * tests pass the result to ScanContainer through Scan and compare format, size, frames, soundness
 * and metadata. The embedding tests run the other way, placing metadata in a built file and
 * scanning it again, and the last ones compare TIFF bytes before and after ClearTiffPadding. The
 * offsets patched by the tests follow from the builders' layouts, so a change to a builder must be
 * carried into them.
 */
#include "host/images/container.h"

#include <gtest/gtest.h>

#include <tuple>

#include <string>

#include "host/images/metadata_embed.h"
#include "host/images/metadata_words.h"
#include "host/images/tiff_padding.h"
#include "tests/support/metadata_splice.h"
#include "tests/support/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The text comes in as std::string, so a bare literal would end at its first zero byte. Callers
// with zeros inside their bytes build the string with an explicit length, and that length must
// match the literal.
void Put(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }
void Le16(Bytes* out, uint32_t v) { Put(out, test_bytes::Le16(v)); }
void Le32(Bytes* out, uint32_t v) { Put(out, test_bytes::Le32(v)); }
void Chunk(Bytes* png, const std::string& type, const std::string& data) { Put(png, test_bytes::PngChunk(type, data)); }

// A PNG of `width` × `height` whose chunks after IHDR are `middle`, then an
// IDAT (content not checked by the scan) and IEND.
Bytes Png(uint32_t width, uint32_t height, int depth, const std::vector<std::pair<std::string, std::string>>& middle) {
  Bytes png;
  Put(&png, test_bytes::kPngSignature);
  // IHDR's 13 bytes: width, height, depth, then colour type 6 (RGBA) and zeros for compression,
  // filter and interlace. With the signature's 8 bytes and the chunk's 12 of framing, the next
  // chunk starts at 8 + 12 + 13 = 33.
  const std::string header =
      test_bytes::Be32(width) + test_bytes::Be32(height) + std::string{static_cast<char>(depth), 6, 0, 0, 0};
  Chunk(&png, "IHDR", header);
  for (const auto& chunk : middle) Chunk(&png, chunk.first, chunk.second);
  Chunk(&png, "IDAT", test_bytes::StoredZlib(""));
  Chunk(&png, "IEND", "");
  return png;
}

// The length field counts its own two bytes but not the marker: the 14-byte JFIF body gives 16,
// written 00 10. A body can therefore hold at most 65533 bytes before the 16-bit length overflows.
void Segment(Bytes* jpeg, uint8_t marker, const std::string& body) {
  jpeg->push_back(0xFF);
  jpeg->push_back(marker);
  Put(jpeg, test_bytes::Be16(static_cast<uint32_t>(body.size() + 2)) + body);
}

// A JPEG's structure: SOI, the segments, a frame header, a scan whose data
// holds a stuffed 0xFF and a restart marker, then EOI.
Bytes Jpeg(uint16_t width, uint16_t height, const std::vector<std::pair<uint8_t, std::string>>& segments) {
  Bytes jpeg = {0xFF, 0xD8};
  Segment(&jpeg, 0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  for (const auto& s : segments) Segment(&jpeg, s.first, s.second);
  // The height comes before the width in a frame header, each high byte first. One component with
  // 1 × 1 sampling follows.
  std::string frame = {8, static_cast<char>(height >> 8), static_cast<char>(height), static_cast<char>(width >> 8),
                       static_cast<char>(width), 1, 1, 0x11, 0};
  Segment(&jpeg, 0xC2, frame);  // progressive: a second scan follows
  Segment(&jpeg, 0xDA, std::string("\1\1\0\0\x3f\0", 6));
  // FF 00 is a stuffed data byte and FF D0 a restart marker. Neither ends the scan, so a reader
  // that stops at the first FF would lose its place here.
  Put(&jpeg, std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7));
  // A table segment between the scans makes the reader go back from entropy-coded data to walking
  // segments, then into a second scan, before it meets EOI.
  Segment(&jpeg, 0xC4, std::string("\0", 1));
  Segment(&jpeg, 0xDA, std::string("\1\1\0\0\x3f\0", 6));
  Put(&jpeg, std::string("\x78\x9A", 2));
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

// A GIF with a screen of `width` × `height` and `frames` 1 × 1 images.
Bytes Gif(uint16_t width, uint16_t height, int frames, const std::string& comment = "") {
  // The screen size is written as given while each image stays 1 × 1, so a tiny file can claim a
  // huge picture. With one frame and no comment the file has 13 + 6 + 23 + 1 = 43 bytes.
  Bytes gif;
  Put(&gif, "GIF89a");
  Le16(&gif, width);
  Le16(&gif, height);
  Put(&gif, std::string("\x80\0\0", 3));        // a global table of 2 colours
  Put(&gif, std::string("\0\0\0\xff\xff\xff", 6));
  if (!comment.empty()) {
    Put(&gif, "\x21\xFE");
    // The comment goes into a single sub-block whose length is one byte, so it may have at most
    // 255 bytes. The zero after it ends the chain of sub-blocks.
    gif.push_back(static_cast<uint8_t>(comment.size()));
    Put(&gif, comment);
    gif.push_back(0);
  }
  for (int i = 0; i < frames; ++i) {
    Put(&gif, std::string("\x21\xF9\x04\0\x0a\0\0\0", 8));  // graphic control
    Put(&gif, std::string("\x2C\0\0\0\0\1\0\1\0\0", 10));
    Put(&gif, std::string("\x02\x02\x44\x01\0", 5));
  }
  gif.push_back(0x3B);
  return gif;
}

// The caller gives the pixel byte count, which is not worked out from the size. For 3 pixels of 24
// bits a row is 9 bytes, padded to 12, so two rows need 24. A negative height keeps its two's
// complement bits through the cast and means rows stored top-down.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, size_t pixelBytes) {
  Bytes bmp;
  Put(&bmp, "BM");
  Le32(&bmp, static_cast<uint32_t>(54 + pixelBytes));
  Le32(&bmp, 0);
  Le32(&bmp, 54);
  Le32(&bmp, 40);
  Le32(&bmp, static_cast<uint32_t>(width));
  Le32(&bmp, static_cast<uint32_t>(height));
  Le16(&bmp, 1);
  Le16(&bmp, bits);
  // Compression, image size, both resolutions and the two colour counts, all zero, complete the
  // 40-byte info header. Pixels then start at 14 + 40 = 54, the offset written above.
  for (int i = 0; i < 6; ++i) Le32(&bmp, 0);
  bmp.resize(bmp.size() + pixelBytes, 0x7F);
  return bmp;
}

// A little-endian TIFF of `pages` pages of `width` × `height` (8 bits, one
// strip of `stripBytes` at the end of the file), the first with an ICC tag.
Bytes Tiff(uint32_t width, uint32_t height, int pages, uint32_t stripBytes, const std::string& icc) {
  Bytes tiff;
  Put(&tiff, std::string("II*\0", 4));
  Le32(&tiff, 8);
  const uint32_t entries = 6;
  // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next: 2 + 72 + 4 =
  // 78. With one page the profile starts at 8 + 78 = 86 and the strip right after it.
  const uint32_t ifdSize = 2 + 12 * entries + 4;
  const uint32_t iccAt = 8 + ifdSize * pages;
  const uint32_t stripAt = iccAt + static_cast<uint32_t>(icc.size());
  for (int page = 0; page < pages; ++page) {
    Le16(&tiff, entries);
    // Each page gets the same entries, in ascending tag order as TIFF asks, so the pages share one
    // strip and one profile. The depth is a 16-bit value written as 32 bits, which works because
    // little-endian order puts the value in the first two bytes. There is no compression tag, and
    // TIFF's default is uncompressed.
    const uint32_t tags[][4] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
                                {273, 4, 1, stripAt}, {279, 4, 1, stripBytes},
                                {34675, 7, static_cast<uint32_t>(icc.size()), iccAt}};
    for (const auto& tag : tags) {
      Le16(&tiff, tag[0]);
      Le16(&tiff, tag[1]);
      Le32(&tiff, tag[2]);
      Le32(&tiff, tag[3]);
    }
    // The link to the next directory, or 0 to end the chain. Of three pages, the first links to 8
    // + 78 = 86, the second to 164 and the last to 0.
    Le32(&tiff, page + 1 < pages ? 8 + ifdSize * (page + 1) : 0);
  }
  Put(&tiff, icc);
  tiff.resize(tiff.size() + stripBytes, 0x55);
  return tiff;
}

// A little-endian TIFF of `width` × `height` at `bits` bits, one sample a
// pixel, compressed by `compression`, in one strip of `stripBytes` (what
// they hold is not read by the scan).
Bytes CompressedTiff(uint32_t width, uint32_t height, uint32_t bits, uint32_t compression, uint32_t stripBytes) {
  Bytes tiff;
  Put(&tiff, std::string("II*\0", 4));
  Le32(&tiff, 8);
  const uint32_t tags[][2] = {{256, width}, {257, height}, {258, bits}, {259, compression}, {273, 0}, {279, stripBytes}};
  const uint32_t entries = sizeof tags / sizeof tags[0];
  Le16(&tiff, entries);
  for (const auto& tag : tags) {
    Le16(&tiff, tag[0]);
    Le16(&tiff, 4);
    Le32(&tiff, 1);
    // The strip's offset is only known once the entries are counted, so the table holds 0 for tag
    // 273 and the real value is put in here: 8 + 2 + 72 + 4 = 86, just past the directory.
    Le32(&tiff, tag[0] == 273 ? 8 + 2 + 12 * entries + 4 : tag[1]);
  }
  Le32(&tiff, 0);
  tiff.resize(tiff.size() + stripBytes, 0x55);
  return tiff;
}

// Takes its own copy, so the caller's bytes stay whole. `drop` must not exceed the size, or the
// unsigned subtraction wraps to a huge length.
Bytes Cut(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

ContainerInfo Scan(const Bytes& bytes) { return ScanContainer(bytes.data(), bytes.size()); }

TEST(ScanContainer, ReadsSizeDepthAndFramesFromTheHeaderAlone) {
  const struct {
    const char* name;
    Bytes bytes;
    Container container;
    uint32_t width, height;
    int bits;
    uint32_t frames;
  } cases[] = {
      {"PNG", Png(300, 7, 8, {}), Container::kPng, 300, 7, 8, 1},
      {"16-bit PNG", Png(7, 5, 16, {}), Container::kPng, 7, 5, 16, 1},
      {"animated PNG", Png(7, 5, 8, {{"acTL", std::string("\0\0\0\3\0\0\0\0", 8)}}), Container::kPng, 7, 5, 8, 3},
      {"progressive JPEG", Jpeg(640, 480, {}), Container::kJpeg, 640, 480, 8, 1},
      {"GIF claiming 8192 x 8192", Gif(8192, 8192, 1), Container::kGif, 8192, 8192, 8, 1},
      {"animated GIF", Gif(4, 4, 783), Container::kGif, 4, 4, 8, 783},
      {"bottom-up BMP", Bmp(3, 2, 24, 24), Container::kBmp, 3, 2, 8, 1},
      {"top-down BMP", Bmp(3, -2, 24, 24), Container::kBmp, 3, 2, 8, 1},
      {"three-page TIFF", Tiff(5, 4, 3, 20, ""), Container::kTiff, 5, 4, 8, 3},
  };
  // The animated PNG has a single IDAT, so its 3 frames can only come from the acTL chunk's count.
  // The top-down BMP must report height 2, not -2 or its unsigned form.
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.bytes);
    EXPECT_EQ(info.container, c.container) << c.name;
    EXPECT_TRUE(info.sizeKnown) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
    EXPECT_EQ(info.bitsPerChannel, c.bits) << c.name;
    EXPECT_EQ(info.frames, c.frames) << c.name;
    EXPECT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
  }
  // Six bytes are too few for the WebP test, which needs the form name at bytes 8 to 11, so RIFF
  // alone names no format. The empty input checks that a size of zero is handled before any byte
  // is read.
  EXPECT_EQ(Scan(Bytes{'R', 'I', 'F', 'F', 0, 0}).container, Container::kUnknown);
  EXPECT_FALSE(Scan(Bytes{}).sizeKnown);
}

TEST(ScanContainer, FindsFilesCutShortOrBroken) {
  Bytes badChunk = Png(4, 4, 8, {});
  // Index 33, after the signature and the IHDR chunk. Such a length also runs past the end of the
  // file, yet it must count as corrupt, since no longer file could make it valid.
  badChunk[8 + 12 + 13 + 0] = 0x90;  // the IDAT length's high byte: beyond 2^31
  Bytes noIdat;
  Put(&noIdat, test_bytes::kPngSignature);
  Chunk(&noIdat, "IHDR", std::string("\0\0\0\4\0\0\0\4\x08\6\0\0\0", 13));
  Chunk(&noIdat, "IEND", "");
  Bytes gifGarbage = Gif(4, 4, 1);
  gifGarbage.back() = 0x99;
  Bytes tiffLoop = Tiff(5, 4, 1, 20, "");
  // Index 82 is the low byte of the only page's link, which was 0. Setting it to 8 points the
  // directory at itself, and the scan has to notice this instead of following it forever.
  tiffLoop[8 + 2 + 12 * 6] = 8;  // the next page is the first again
  const struct {
    const char* name;
    Bytes bytes;
    Soundness soundness;
  } cases[] = {
      {"PNG without IEND", Cut(Png(4, 4, 8, {}), 12), Soundness::kTruncated},
      {"PNG cut inside IDAT", Cut(Png(4, 4, 8, {}), 20), Soundness::kTruncated},
      {"PNG signature only", Cut(Png(4, 4, 8, {}), Png(4, 4, 8, {}).size() - 8), Soundness::kTruncated},
      {"PNG chunk length impossible", badChunk, Soundness::kCorrupt},
      {"PNG without image data", noIdat, Soundness::kCorrupt},
      {"JPEG without EOI", Cut(Jpeg(8, 8, {}), 2), Soundness::kTruncated},
      {"JPEG cut in the first scan", Cut(Jpeg(8, 8, {}), 30), Soundness::kTruncated},
      {"JPEG cut in a segment", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J'}, Soundness::kTruncated},
      {"GIF without trailer", Cut(Gif(4, 4, 2), 1), Soundness::kTruncated},
      {"GIF cut in its image data", Cut(Gif(4, 4, 1), 4), Soundness::kTruncated},
      {"GIF of 35 bytes", Cut(Gif(8192, 8192, 1), Gif(8192, 8192, 1).size() - 35), Soundness::kTruncated},
      {"GIF with an unknown block", gifGarbage, Soundness::kCorrupt},
      {"BMP short of its rows", Cut(Bmp(3, 2, 24, 24), 1), Soundness::kTruncated},
      {"BMP with no width", Bmp(0, 2, 24, 24), Soundness::kCorrupt},
      {"TIFF short of its strip", Cut(Tiff(5, 4, 1, 20, ""), 1), Soundness::kTruncated},
      {"TIFF whose pages loop", tiffLoop, Soundness::kCorrupt},
  };
  // The cuts are counted back from the end. An empty PNG chunk is 12 bytes, so dropping 12 removes
  // exactly IEND, and dropping 20 also takes the IDAT's CRC and its last 4 data bytes. Dropping 30
  // from the JPEG takes everything after the first scan's header and the last 4 bytes of that
  // header. The 35-byte GIF ends 8 bytes into its 10-byte image descriptor.
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.bytes);
    EXPECT_EQ(info.soundness, c.soundness) << c.name;
    EXPECT_FALSE(info.problem.empty()) << c.name;
    // Truncation has one fixed message for all formats, so its exact text is checked. Corrupt
    // files only need to say something.
    if (c.soundness == Soundness::kTruncated) EXPECT_EQ(info.problem, "the file is truncated") << c.name;
  }
}

// A PNG whose image data is `pieces` IDAT chunks of these sizes (their
// bytes are not looked at by the scan).
Bytes PngWithData(uint32_t width, uint32_t height, int colourType, int depth, int interlace,
                  const std::vector<size_t>& pieces) {
  Bytes png;
  Put(&png, test_bytes::kPngSignature);
  Chunk(&png, "IHDR", test_bytes::Be32(width) + test_bytes::Be32(height) +
                          std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0,
                                      static_cast<char>(interlace)});
  for (const size_t piece : pieces) Chunk(&png, "IDAT", std::string(piece, '\x78'));
  Chunk(&png, "IEND", "");
  return png;
}

// A PNG's image data must be able to inflate to its rows (a filter byte
// and the samples of each, of each pass when interlaced) at deflate's best
// ratio, 1032 to 1, before the decoder allocates the picture.
TEST(ScanContainer, PngDataTooSmallForItsPictureIsTruncated) {
  // The cases sit on either side of the limit. A grey row of 1031 pixels needs 1 + 1031 = 1032
  // bytes, which one byte can just yield, and 1032 pixels need 1033. At 16-bit RGBA, 129 pixels
  // take 1 + 129 * 8 = 1033. At 1 bit, 8248 pixels take 1 + 1031 = 1032.
  const struct {
    const char* name;
    uint32_t width, height;
    int colourType, depth, interlace;
    std::vector<size_t> pieces;
    Soundness soundness;
  } cases[] = {
      {"68 bytes claiming 16384 x 16384", 16384, 16384, 2, 8, 0, {11}, Soundness::kTruncated},
      {"1032 bytes from one", 1031, 1, 0, 8, 0, {1}, Soundness::kWhole},
      {"1033 from one", 1032, 1, 0, 8, 0, {1}, Soundness::kTruncated},
      {"16-bit RGBA counts 8 bytes a pixel", 129, 1, 6, 16, 0, {1}, Soundness::kTruncated},
      {"1-bit rows rounded to bytes", 8248, 1, 0, 1, 0, {1}, Soundness::kWhole},
      {"interlaced: a filter byte for each pass's row", 1028, 1, 0, 8, 1, {1}, Soundness::kWhole},
      {"interlaced, a byte more", 1029, 1, 0, 8, 1, {1}, Soundness::kTruncated},
      {"the IDAT chunks summed", 16384, 1, 0, 8, 0, {8, 8}, Soundness::kWhole},
      {"the IDAT chunks summed, short", 16384, 1, 0, 8, 0, {8, 7}, Soundness::kTruncated},
      {"a colour type the decoder refuses is left to it", 16384, 16384, 5, 8, 0, {1}, Soundness::kWhole},
  };
  // In a picture one row high only four of the seven interlace passes have pixels, so 1028 pixels
  // need 1028 + 4 = 1032 bytes. For the summed chunks, 16385 bytes are needed: 16 bytes can yield
  // 16512, 15 only 15480, and the first chunk's 8 alone would fall short.
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(PngWithData(c.width, c.height, c.colourType, c.depth, c.interlace, c.pieces));
    EXPECT_EQ(info.soundness, c.soundness) << c.name << ": " << info.problem;
    EXPECT_EQ(info.width, c.width) << c.name << ": the size is still read";
  }
}

// Every file cut anywhere short of its end is caught, and reading it stays
// inside the bytes given (the sanitizers see to that).
// A TIFF's strips must be able to hold the picture its header claims, at the
// best ratio of its compression, before any decoder allocates that picture.
TEST(ScanContainer, TiffDataTooSmallForItsPictureIsTruncated) {
  // Each compression is tried just inside and just outside its bound where a pair is given. Nine
  // 1-bit pixels round up to 2 bytes, so four rows need 8. Deflate for 16000 bytes needs 16, as 15
  // * 1032 is 15480. PackBits turns 2 bytes into at most 128, hence 64 from one. T.6 spends at
  // least a bit a row: 16000 / 8 = 2000. JPEG at a bit for each 8 × 8 block needs 2000 * 2000 / 8
  // = 500000.
  const struct {
    const char* name;
    uint32_t width, height, bits, compression, bytes;
    Soundness soundness;
  } cases[] = {
      {"stored, every byte", 5, 4, 8, 1, 20, Soundness::kWhole},
      {"stored, a byte short", 5, 4, 8, 1, 19, Soundness::kTruncated},
      {"stored, 1 bit, rows rounded to bytes", 9, 4, 1, 1, 8, Soundness::kWhole},
      {"stored, 1 bit, a byte short", 9, 4, 1, 1, 7, Soundness::kTruncated},
      {"Deflate, 8 bytes for 16000 x 16000", 16000, 16000, 8, 8, 8, Soundness::kTruncated},
      {"Deflate, 1032 bytes from one", 1032, 1, 8, 8, 1, Soundness::kWhole},
      {"Deflate (Adobe's code), short", 16000, 1, 8, 32946, 15, Soundness::kTruncated},
      {"Deflate, 16000 bytes from 16", 16000, 1, 8, 8, 16, Soundness::kWhole},
      {"LZW, 32768 bytes from 9", 4096, 8, 8, 5, 9, Soundness::kWhole},
      {"LZW, from 8", 4096, 8, 8, 5, 8, Soundness::kTruncated},
      {"PackBits, 64 bytes from one", 64, 1, 8, 32773, 1, Soundness::kWhole},
      {"PackBits, 128 from one", 128, 1, 8, 32773, 1, Soundness::kTruncated},
      {"CCITT T.6, a bit a row", 16000, 16000, 1, 4, 2000, Soundness::kWhole},
      {"CCITT T.6, less", 16000, 16000, 1, 4, 1999, Soundness::kTruncated},
      {"CCITT modified Huffman, a byte a row", 16000, 100, 1, 2, 99, Soundness::kTruncated},
      {"JPEG, a bit a block", 16000, 16000, 8, 7, 500000, Soundness::kWhole},
      {"JPEG, less", 16000, 16000, 8, 7, 499999, Soundness::kTruncated},
      {"a compression without a known bound", 16000, 16000, 8, 50000, 8, Soundness::kWhole},
  };
  // An unknown compression passes as whole, because without a bound there is nothing to hold
  // against the data. The LZW pair puts that bound below 4096 bytes out for each byte in (32768 /
  // 8) and at no less than about 3641 (32768 / 9).
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(CompressedTiff(c.width, c.height, c.bits, c.compression, c.bytes));
    EXPECT_EQ(info.soundness, c.soundness) << c.name << ": " << info.problem;
    EXPECT_EQ(info.width, c.width) << c.name << ": the size is still read";
  }
  // One strip, whose counts claim 2^30 values from byte 4 on (the first
  // is the header's 8): only the strip's own count is summed, at once.
  Bytes billion = CompressedTiff(16, 16, 8, 1, 256);
  // Tag 279 is the sixth entry, so five entries of 12 bytes precede it and it starts at 70. Within
  // an entry the count is at +4 and the value or offset at +8. Setting byte +7 to 0x40 makes the
  // little-endian count 0x40000000, which is 2^30.
  const size_t countsEntry = 8 + 2 + 12 * 5;
  billion[countsEntry + 4] = 0, billion[countsEntry + 7] = 0x40;
  billion[countsEntry + 8] = 4, billion[countsEntry + 9] = 0, billion[countsEntry + 10] = 0, billion[countsEntry + 11] = 0;
  EXPECT_EQ(Scan(billion).soundness, Soundness::kTruncated) << "8 bytes for 256";
  EXPECT_EQ(Scan(CompressedTiff(16, 8, 16, 8, 100)).variant, "16 bits a pixel (1 sample of 16 bits), Deflate")
      << "without a photometric field";
  // This file has no compression tag at all, so the description must come from TIFF's default.
  EXPECT_EQ(Scan(Tiff(5, 4, 1, 20, "")).variant, "8 bits a pixel (1 sample of 8 bits), uncompressed");
}

// Tries each length from 0 up to one byte short. A prefix too short to show its signature may come
// back as unknown, and any other must not be called whole. The full file is asserted whole first,
// since otherwise the loop would prove nothing.
TEST(ScanContainer, NoShortenedFileIsTakenForWhole) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"PNG", Png(3, 2, 8, {{"tEXt", std::string("k\0v", 3)}})},
      {"JPEG", Jpeg(8, 8, {{0xE1, std::string("Exif\0\0II*\0", 10)}, {0xFE, "c"}})},
      {"GIF", Gif(4, 4, 2, "comment")},
      {"BMP", Bmp(3, 2, 24, 24)},
      {"TIFF", Tiff(5, 4, 2, 20, test_bytes::IccProfile(128, 'i'))},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Scan(c.bytes).soundness, Soundness::kWhole) << c.name;
    for (size_t length = 0; length < c.bytes.size(); ++length) {
      // The prefix is copied to a buffer of its own size. Passing a smaller length with the full
      // buffer would let a read past the end land on valid bytes, unseen by a sanitizer.
      const Bytes prefix(c.bytes.begin(), c.bytes.begin() + length);
      const ContainerInfo info = ScanContainer(prefix.data(), prefix.size());
      EXPECT_TRUE(info.soundness != Soundness::kWhole || info.container == Container::kUnknown)
          << c.name << " cut to " << length << " of " << c.bytes.size() << " bytes passed for whole";
    }
  }
}

TEST(ScanContainer, CollectsMetadataForEachFormat) {
  const std::string icc = test_bytes::IccProfile(200, 'P');
  const std::string exif("II*\0\x08\0\0\0", 8);
  const std::string xmpPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  // An iCCP chunk is a name, its ending zero, a method byte of 0, then the profile as a zlib
  // stream.
  const std::string iccp = std::string("p\0\0", 3) + test_bytes::StoredZlib(icc);
  const Bytes png = Png(2, 2, 8, {{"iCCP", iccp},
                                  {"tEXt", std::string("Title\0Hello", 11)},
                                  {"eXIf", exif},
                                  {"iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmpPacket}});
  const ContainerInfo p = Scan(png);
  EXPECT_EQ(p.metadata.kinds, unsigned{kColourProfile | kExif | kXmp | kText});
  // The chunk is kept in its stored form, name and compression included, so its size matches the
  // chunk's data and not the profile. Each text entry likewise keeps its 4-byte chunk type in
  // front, giving 4 + 11 = 15 bytes. The XMP packet travels in an iTXt chunk but must not be
  // listed as text too.
  EXPECT_EQ(p.metadata.pngIccChunk.size(), iccp.size());
  EXPECT_EQ(std::string(p.metadata.exif.begin(), p.metadata.exif.end()), exif);
  EXPECT_EQ(p.metadata.xmp, xmpPacket);
  ASSERT_EQ(p.metadata.pngText.size(), 1u);
  EXPECT_EQ(std::string(p.metadata.pngText[0].begin(), p.metadata.pngText[0].end()), std::string("tEXtTitle\0Hello", 15));

  // The profile split over two APP2 segments, listed out of order.
  const Bytes jpeg = Jpeg(8, 8, {{0xE1, std::string("Exif\0\0", 6) + exif},
                                 {0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + xmpPacket},
                                 {0xE2, std::string("ICC_PROFILE\0\2\2", 14) + icc.substr(8)},
                                 {0xE2, std::string("ICC_PROFILE\0\1\2", 14) + icc.substr(0, 8)},
                                 {0xFE, "a comment"}});
  const ContainerInfo j = Scan(jpeg);
  EXPECT_EQ(j.metadata.kinds, unsigned{kColourProfile | kExif | kXmp | kText});
  EXPECT_EQ(std::string(j.metadata.icc.begin(), j.metadata.icc.end()), icc);
  EXPECT_EQ(std::string(j.metadata.exif.begin(), j.metadata.exif.end()), exif);
  EXPECT_EQ(j.metadata.xmp, xmpPacket);
  EXPECT_EQ(j.metadata.comments, std::vector<std::string>{"a comment"});

  const ContainerInfo g = Scan(Gif(2, 2, 1, "made here"));
  EXPECT_EQ(g.metadata.kinds, unsigned{kText});
  EXPECT_EQ(g.metadata.comments, std::vector<std::string>{"made here"});

  const ContainerInfo t = Scan(Tiff(2, 2, 1, 4, icc));
  EXPECT_EQ(t.metadata.kinds, unsigned{kColourProfile});
  EXPECT_EQ(std::string(t.metadata.icc.begin(), t.metadata.icc.end()), icc);

  EXPECT_EQ(DescribeMetadataKinds(kColourProfile | kXmp | kText), "colour profile, XMP, text");
}

// Metadata that is not what it claims is left out and said to be broken:
// an EXIF without its TIFF header, a profile shorter than its 128-byte
// header or of another size than the header gives, a JPEG's profile with a
// piece missing or pieces that disagree on their count.
TEST(ScanContainer, MetadataThatIsNotWhatItClaimsIsLeftOut) {
  const std::string icc = test_bytes::IccProfile(300, 'P');
  const std::string exif("II*\0\x08\0\0\0", 8);
  // Builds one APP2 piece: label, number, count and a slice of the profile. The cases can thus
  // leave out a piece, shuffle the order or change a count while the slices themselves stay
  // correct.
  const auto piece = [&](int number, int count, size_t from, size_t size) {
    return std::make_pair(uint8_t{0xE2}, std::string("ICC_PROFILE\0", 12) + char(number) + char(count) + icc.substr(from, size));
  };
  std::string wrongSize = icc;
  // The profile's size is a big-endian number in its first 4 bytes. 300 is 00 00 01 2C, and
  // changing the third byte to 2 gives 0x022C = 556.
  wrongSize[2] = 2;  // 556 bytes, the header says
  const struct {
    const char* name;
    Bytes file;
    unsigned broken;
  } cases[] = {
      {"PNG, a 1-byte eXIf", Png(2, 2, 8, {{"eXIf", "M"}}), kExif},
      {"PNG, an iCCP of no profile", Png(2, 2, 8, {{"iCCP", std::string("p\0\0", 3) + test_bytes::StoredZlib("ab")}}),
       kColourProfile},
      {"PNG, an iCCP whose profile's size disagrees",
       Png(2, 2, 8, {{"iCCP", std::string("p\0\0", 3) + test_bytes::StoredZlib(wrongSize)}}), kColourProfile},
      {"PNG, a whole profile and EXIF",
       Png(2, 2, 8, {{"iCCP", std::string("p\0\0", 3) + test_bytes::StoredZlib(icc)}, {"eXIf", exif}}), 0},
      {"JPEG, an EXIF of no TIFF structure", Jpeg(8, 8, {{0xE1, std::string("Exif\0\0JUNKJUNK", 14)}}), kExif},
      {"JPEG, pieces 1 and 3 of 3", Jpeg(8, 8, {piece(1, 3, 0, 100), piece(3, 3, 200, 100)}), kColourProfile},
      {"JPEG, pieces that disagree on their count", Jpeg(8, 8, {piece(1, 2, 0, 150), piece(2, 3, 150, 150)}),
       kColourProfile},
      {"JPEG, a profile of 100 bytes", Jpeg(8, 8, {piece(1, 1, 0, 100)}), kColourProfile},
      {"JPEG, all three pieces", Jpeg(8, 8, {piece(1, 3, 0, 100), piece(3, 3, 200, 100), piece(2, 3, 100, 100)}), 0},
      {"TIFF, a 3-byte profile", Tiff(2, 2, 1, 4, "icc"), kColourProfile},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    // Broken metadata does not spoil the picture, so the file must still scan as whole. Each kind
    // is reported either as carried or as broken, not as both.
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    EXPECT_EQ(info.metadata.broken, c.broken) << c.name;
    EXPECT_EQ(info.metadata.kinds & c.broken, 0u) << c.name << ": not among the kinds carried";
    if (c.broken & kExif) EXPECT_TRUE(info.metadata.exif.empty()) << c.name;
    if (c.broken & kColourProfile) {
      EXPECT_TRUE(info.metadata.icc.empty() && info.metadata.pngIccChunk.empty()) << c.name;
    } else if (c.broken == 0) {
      // With nothing broken, the profile is expected in full: inflated from the PNG's chunk, or
      // joined by piece number in the JPEG, where piece 3 comes before piece 2.
      EXPECT_EQ(std::string(info.metadata.icc.begin(), info.metadata.icc.end()), icc) << c.name;
    }
  }
}

TEST(EmbedMetadata, WhatIsPlacedIsFoundAgainByTheScan) {
  Metadata from;
  from.kinds = kColourProfile | kExif | kXmp | kText;
  from.icc = test_bytes::AsBytes(test_bytes::IccProfile(70000, 0x3C));  // more than one JPEG segment holds
  from.exif = {'M', 'M', 0, '*', 0, 0, 0, 8};
  from.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  from.comments = {"one", "two"};
  from.pngText = {Bytes{'t', 'E', 'X', 't', 'K', 0, 'v'}};

  // The input picture carries no metadata of its own, so whatever the scan finds was put there by
  // the embedding.
  const ContainerInfo png = Scan(EmbedInPng(Png(3, 3, 8, {}), from));
  EXPECT_EQ(png.soundness, Soundness::kWhole) << png.problem;
  EXPECT_EQ(png.metadata.kinds, from.kinds);
  EXPECT_EQ(png.metadata.exif, from.exif);
  EXPECT_EQ(png.metadata.xmp, from.xmp);
  EXPECT_EQ(png.metadata.pngText.size(), 3u) << "the text chunk and the two comments";
  // "ICC Profile", its zero and the method, then stored zlib: header, two
  // blocks with 5-byte headers, Adler-32.
  EXPECT_EQ(png.metadata.pngIccChunk.size(), 13 + 2 + 2 * 5 + 70000 + 4);

  const ContainerInfo jpeg = Scan(EmbedInJpeg(Jpeg(8, 8, {}), from));
  EXPECT_EQ(jpeg.soundness, Soundness::kWhole) << jpeg.problem;
  EXPECT_EQ(jpeg.metadata.kinds, from.kinds);
  // A segment body holds at most 65533 bytes, 14 of them the profile's label and numbering, so
  // 70000 bytes need two pieces. Equality here shows that the writer's numbering and the scan's
  // joining agree.
  EXPECT_EQ(jpeg.metadata.icc, from.icc);
  EXPECT_EQ(jpeg.metadata.exif, from.exif);
  EXPECT_EQ(jpeg.metadata.xmp, from.xmp);
  EXPECT_EQ(jpeg.metadata.comments, from.comments);

  Metadata textOnly;
  textOnly.kinds = kText;
  textOnly.pngText = from.pngText;
  EXPECT_EQ(Scan(EmbedInJpeg(Jpeg(8, 8, {}), textOnly)).metadata.kinds, 0u) << "a JPEG has no place for PNG text";
}

TEST(EmbedMetadata, StoredZlibAndCrcMatchKnownValues) {
  // zlib.compress(b"abc", 0) and zlib.crc32(b"IEND").
  const Bytes want = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27};
  EXPECT_EQ(StoredZlib(Bytes{'a', 'b', 'c'}), want);
  const uint8_t iend[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(Crc32(iend, 4), 0xAE426082u);
}

// A little-endian TIFF as Wine's encoder lays it out: the header, `data`
// bytes of one strip, `gap` bytes of 0xAB, then the directory (one strip,
// and a resolution whose value lies after the directory).
Bytes TiffWithGap(uint32_t data, uint32_t gap) {
  // The strip's bytes count up from 1, so none is zero while `data` stays at 255 or less, and a
  // byte wrongly cleared shows up. The gap's 0xAB is nonzero for the same reason.
  const uint32_t ifd = 8 + data + gap;
  Bytes b = {'I', 'I', 42, 0};
  Le32(&b, ifd);
  for (uint32_t i = 0; i < data; ++i) b.push_back(static_cast<uint8_t>(i + 1));
  b.insert(b.end(), gap, 0xAB);
  Le16(&b, 3);
  // The resolution is a pair of 32-bit numbers, too big for its entry, so the entry holds this
  // offset and 96 / 1 is written after the directory's closing link.
  const uint32_t after = ifd + 2 + 3 * 12 + 4;
  for (const auto& [tag, type, value] : {std::tuple<uint32_t, uint32_t, uint32_t>{273, 4, 8}, {279, 4, data}, {282, 5, after}}) {
    Le16(&b, tag);
    Le16(&b, type);
    Le32(&b, 1);
    Le32(&b, value);
  }
  Le32(&b, 0);
  Le32(&b, 96);
  Le32(&b, 1);
  return b;
}

TEST(TiffPadding, TheBytesBeforeTheDirectoryAreZeroedAndNothingElse) {
  const struct {
    uint32_t data, gap;
    bool cleared;
  } cases[] = {{171, 1, true}, {170, 2, true}, {169, 3, true}, {168, 0, false}, {160, 8, false}};
  // Gaps of 1, 2 and 3 bytes are cleared, as rounding the directory up to a multiple of 4 leaves:
  // 8 + 171 + 1 = 180. A gap of 8 is more than such rounding can leave, so its bytes must stay.
  // Each byte outside the gap is compared too, so pixels, entries and the resolution are covered.
  for (const auto& c : cases) {
    const Bytes before = TiffWithGap(c.data, c.gap);
    Bytes after = before;
    ClearTiffPadding(&after);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      const bool inGap = i >= 8 + c.data && i < 8 + c.data + c.gap;
      EXPECT_EQ(after[i], inGap && c.cleared ? 0 : before[i]) << c.data << " + " << c.gap << ": byte " << i;
    }
  }
  Bytes cut = TiffWithGap(171, 1);
  // The directory starts at 180 and needs 2 + 36 + 4 = 42 bytes, up to 222, so 190 ends inside its
  // first entry. With a directory it can't read in full, the function must change nothing.
  cut.resize(190);  // the directory runs past the end
  Bytes same = cut;
  ClearTiffPadding(&same);
  EXPECT_EQ(same, cut);
  // Not a TIFF, though it ends in the same 0xAB as the gaps above, so the call must leave it
  // alone.
  Bytes png = {0x89, 'P', 'N', 'G', 0xAB};
  ClearTiffPadding(&png);
  EXPECT_EQ(png.back(), 0xAB);
}

}  // namespace
