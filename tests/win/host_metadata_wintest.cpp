// qrlhost's metadata and resolution end to end, each kind through a real
// run: PNG chunks kept or dropped by rule, IPTC between JPEG and PNG,
// compressed XMP and a TIFF's EXIF carried, the warning naming each kind
// lost; and files made to exhaust it refused cheaply (compressed-metadata
// bombs, RLE bitmaps claiming more than they hold, a flood of comments).
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/metadata_words.h"
#include "host_support.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_zlib.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The explicit length keeps NULs inside a literal: Z("II*\0", 4) is four bytes, where building a
// string from the literal alone would stop after three. The length has to be counted by hand and
// must match the bytes written.
std::string Z(const char* text, size_t length) { return std::string(text, length); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
using test_bytes::Be16;
using test_bytes::Be32;
using test_bytes::Le16;
using test_bytes::Le32;

using test_zlib::Deflate;

// Each colour has a byte of its own, with no masking, so x must stay at 28 or below and y at 36 or
// below before a product spills into the next byte. The 20 × 12 pictures made here reach 19 * 9 =
// 171 and 11 * 7 = 77.
uint32_t Opaque(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 9) << 16 | static_cast<uint32_t>(y * 7) << 8 | 90u; }

Bytes RgbPng(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::vector<std::vector<uint8_t>> rows(12, std::vector<uint8_t>(3 * 20, 0x80));
  return HandmadePng(20, 12, 2, 8, rows, chunks);
}

// The length field counts its own two bytes but not the marker, so a 114-byte body is written with
// length 116. With 16 bits for it, a body can be 65533 bytes at most.
std::string JpegSegment(uint8_t marker, const std::string& body) {
  return std::string{'\xFF', static_cast<char>(marker)} + Be16(static_cast<uint32_t>(body.size() + 2)) + body;
}

// A JPEG from the system's encoder with `segments` spliced in after SOI.
Bytes JpegWith(const std::string& segments) {
  Bytes jpeg = EncodePicture(MakePicture(20, 12, Opaque), ImageKind::kJpeg, false);
  // SOI is two bytes with no length field, so what is spliced in lands ahead of the segments the
  // encoder wrote itself.
  jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
  return jpeg;
}

// Each record is 0x1C, a record number, a dataset number, a two-byte big-endian size and the data:
// 2:0 with two bytes, then 2:25 and 2:90 with five each. The total is 7 + 10 + 10 = 27 bytes, and
// being odd it makes PhotoshopWithIptc add its padding byte.
const std::string kIptcRecords = Z("\x1c\x02\x00\x00\x02\x00\x04", 7) + Z("\x1c\x02\x19\x00\x05", 5) + "grids" +
                                 Z("\x1c\x02\x5a\x00\x05", 5) + "Osaka";

// Two 8BIM resources, each a 16-bit id, an empty padded name, a 32-bit size and the data. The IPTC
// (0x0404) comes second, so a reader has to step over the 16 bytes of 0x03ED to reach it.
std::string PhotoshopWithIptc() {
  std::string iptc = kIptcRecords;
  // Resource data is padded to an even length, but the size written below stays the unpadded 27. A
  // reader that took the pad as data would give back 28 bytes and fail the comparisons with
  // kIptcRecords.
  if (iptc.size() & 1) iptc += '\0';
  return Z("8BIM\x03\xED\0\0", 8) + Be32(16) + std::string(16, '\x01') + Z("8BIM\x04\x04\0\0", 8) +
         Be32(static_cast<uint32_t>(kIptcRecords.size())) + iptc;
}

// One directory entry before layout. `value` holds the bytes as they go into the file, already
// little-endian, and `count` is in units of `type`, not bytes: a rational (type 5) with count 1
// has eight bytes.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  std::string value;
};

// A little-endian 4 × 4 RGB TIFF (one uncompressed strip) with `extra`
// entries, and an EXIF directory of `exif` when given.
Bytes RgbTiff(std::vector<Entry> extra, const std::vector<Entry>& exif = {}) {
  // The strip offset (273) stays empty because it depends on the finished layout, as does the EXIF
  // pointer (34665) added below. An empty value is padded to four zero bytes, the size of the real
  // offset, so filling it in later moves nothing.
  std::vector<Entry> entries = {{256, 3, 1, Le16(4)}, {257, 3, 1, Le16(4)}, {258, 3, 3, Le16(8) + Le16(8) + Le16(8)},
                                {259, 3, 1, Le16(1)}, {262, 3, 1, Le16(2)}, {273, 4, 1, ""},
                                {277, 3, 1, Le16(3)}, {278, 3, 1, Le16(4)}, {279, 4, 1, Le32(48)},
                                {284, 3, 1, Le16(1)}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  if (!exif.empty()) entries.push_back({34665, 4, 1, ""});
  // TIFF wants a directory's tags in ascending order, and `extra` may fall between the fixed ones,
  // as 271 does. The `exif` list is not sorted here, so callers must pass it in order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // Lays out one directory that starts at file offset `at`: the count, 12 bytes per entry, a zero
  // for "no next directory", then the values too long for their entries. With ten entries at 8,
  // those values start at 8 + 2 + 120 + 4 = 134.
  const auto place = [](const std::vector<Entry>& list, uint32_t at) {
    std::string directory = Le16(static_cast<uint32_t>(list.size())), values;
    const uint32_t valuesAt = at + 2 + 12 * static_cast<uint32_t>(list.size()) + 4;
    for (const Entry& e : list) {
      directory += Le16(e.tag) + Le16(e.type) + Le32(e.count);
      // A value of up to four bytes sits in the entry itself, left-aligned and zero-filled; a
      // longer one goes to the value area and the entry holds its file offset.
      if (e.value.size() <= 4) {
        directory += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        directory += Le32(valuesAt + static_cast<uint32_t>(values.size()));
        values += e.value;
        // Keeps the next value's offset even, as TIFF asks, and the directory's total size even
        // too, so what follows it is also aligned.
        if (values.size() & 1) values += '\0';
      }
    }
    return directory + Le32(0) + values;
  };
  // This first layout is only measured. For the TIFF with EXIF below, 13 entries take 162 bytes
  // and their long values 6 + 8, so the EXIF directory starts at 8 + 176 = 184; it takes 30 + 8
  // bytes, which puts the pixels at 222. The second call to `place` must give the same size, or
  // both offsets would point wrong.
  const uint32_t exifAt = 8 + static_cast<uint32_t>(place(entries, 8).size());
  const std::string exifPart = exif.empty() ? "" : place(exif, exifAt);
  for (Entry& e : entries) {
    if (e.tag == 273) e.value = Le32(exifAt + static_cast<uint32_t>(exifPart.size()));
    if (e.tag == 34665) e.value = Le32(exifAt);
  }
  // Sixteen pixels of three bytes make the 48 that tag 279 states.
  std::string pixels;
  for (int i = 0; i < 16; ++i) pixels += std::string{static_cast<char>(i * 15), static_cast<char>(200 - i), 90};
  const std::string tiff = Z("II*\0", 4) + Le32(8) + place(entries, 8) + exifPart + pixels;
  return Bytes(tiff.begin(), tiff.end());
}

std::string Rational(uint32_t n, uint32_t d) { return Le32(n) + Le32(d); }

// A file that cannot be read gives a default ContainerInfo instead of a failure here, so it is the
// caller's expectations that have to notice.
ContainerInfo ScanFile(const std::wstring& path) {
  Bytes bytes;
  if (!ReadBytes(path, &bytes)) return {};
  return ScanContainer(bytes.data(), bytes.size());
}

// The warning lines of a run's stderr.
std::vector<std::string> Warnings(const std::string& err) {
  std::vector<std::string> lines;
  // Matches anywhere in a line, so a line with the word twice counts twice. If the last line has
  // no newline, the length passed to substr is huge and is cut at the end of the text.
  for (size_t at = err.find("warning: "); at != std::string::npos; at = err.find("warning: ", at + 1)) {
    lines.push_back(err.substr(at, err.find('\n', at) - at));
  }
  return lines;
}

bool HasChunk(const ContainerInfo& info, const std::string& type) {
  // A carried chunk is kept with its four-letter type in front, so `type` must be exactly four
  // letters to match.
  return std::any_of(info.metadata.pngChunks.begin(), info.metadata.pngChunks.end(),
                     [&](const std::vector<uint8_t>& chunk) { return S(chunk).substr(0, 4) == type; });
}

TEST(HostMetadataKinds, EachKindIsCarriedWhereItHasRoomAndNamedWhereNot) {
  HostTestFolder folder;
  const std::wstring png = folder / L"chunks.png";
  // The two unknown chunks differ in the case of their fourth letter, PNG's safe-to-copy bit: vpAg
  // has it, wzQR does not. gAMA, cHRM and bKGD lack it as well and are still expected in the
  // output, so that bit does not decide for them.
  ASSERT_TRUE(WriteBytes(png, RgbPng({{"gAMA", Be32(45455)},
                                      {"cHRM", Be32(31270) + Be32(32900) + Be32(64000) + Be32(33000) + Be32(30000) +
                                                   Be32(60000) + Be32(15000) + Be32(6000)},
                                      {"bKGD", Z("\0\x20\0\x40\0\x60", 6)},
                                      {"vpAg", "kept by rule"},
                                      {"wzQR", "unsafe to copy"},
                                      {"tIME", Z("\x07\xea\x0c\x1e\x0a\x00\x00", 7)},
                                      {"sBIT", "\5\5\5"}})));
  const std::wstring jpeg = folder / L"iptc.jpg";
  ASSERT_TRUE(WriteBytes(jpeg, JpegWith(JpegSegment(0xED, Z("Photoshop 3.0\0", 14) + PhotoshopWithIptc()))));
  std::string hex;
  for (unsigned char c : kIptcRecords) hex += std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
  const std::wstring rawIptc = folder / L"raw-iptc.png";
  // The profile as text: its name, its length in decimal, then hex digits. The length counts
  // decoded bytes, 27, not the 54 digits. The two NULs after the keyword end it and name the
  // compression method.
  ASSERT_TRUE(WriteBytes(rawIptc, RgbPng({{"zTXt", Z("Raw profile type iptc\0\0", 23) +
                                                        Deflate("\niptc\n" + std::to_string(kIptcRecords.size()) +
                                                                "\n" + hex + "\n")}})));
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><wzq-packed/></x:xmpmeta>";
  const std::wstring packedXmp = folder / L"packed-xmp.png";
  // After the keyword's NUL come the compression flag (1), the method (0), and an empty language
  // tag and translated keyword, each just its NUL. The deflated text starts right after them.
  ASSERT_TRUE(WriteBytes(packedXmp, RgbPng({{"iTXt", Z("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflate(xmp)}})));
  const std::wstring tiff = folder / L"exif.tif";
  ASSERT_TRUE(WriteBytes(tiff, RgbTiff({{271, 2, 8, Z("WzqCam\0\0", 8)}, {274, 3, 1, Le16(1)}},
                                       {{33434, 5, 1, Rational(1, 125)}, {34855, 3, 1, Le16(400)}})));
  const std::wstring brokenExif = folder / L"broken-exif.png";
  // One byte cannot hold even the two-letter byte order mark that EXIF data starts with.
  ASSERT_TRUE(WriteBytes(brokenExif, RgbPng({{"eXIf", "M"}})));
  const std::wstring twoOfThree = folder / L"two-of-three.jpg";
  const std::string profile = Be32(300) + std::string(296, 'P');
  // The profile states its size, 300, in its first four bytes. Pieces 1 and 3 of 3 are written;
  // bytes 100 to 199, which piece 2 would hold, are left out.
  ASSERT_TRUE(WriteBytes(twoOfThree, JpegWith(JpegSegment(0xE2, Z("ICC_PROFILE\0\1\3", 14) + profile.substr(0, 100)) +
                                              JpegSegment(0xE2, Z("ICC_PROFILE\0\3\3", 14) + profile.substr(200)))));

  const struct {
    const char* name;
    std::wstring input;
    const wchar_t* output;
    unsigned carried;       // kinds the output's scan must find
    const char* warned;     // what the one warning line says after "not kept in OUTPUT: ", or nullptr for none
  } cases[] = {
      {"PNG chunks to PNG", png, L"a.png", kColourInfo | kOtherChunks, nullptr},
      {"PNG chunks to BMP", png, L"b.bmp", 0, "PNG colour chunks, other PNG chunks (a BMP file"},
      {"IPTC, JPEG to JPEG", jpeg, L"c.jpg", kIptc, nullptr},
      {"IPTC, JPEG to PNG", jpeg, L"d.png", kIptc, nullptr},
      {"IPTC, JPEG to TIFF", jpeg, L"e.tif", 0, "IPTC (a TIFF file"},
      {"IPTC, PNG raw profile to JPEG", rawIptc, L"f.jpg", kIptc, nullptr},
      {"compressed XMP, PNG to PNG", packedXmp, L"g.png", kXmp, nullptr},
      {"compressed XMP, PNG to JPEG", packedXmp, L"h.jpg", kXmp, nullptr},
      {"TIFF EXIF to PNG", tiff, L"i.png", kExif, nullptr},
      {"TIFF EXIF to JPEG", tiff, L"j.jpg", kExif, nullptr},
      {"a 1-byte EXIF, PNG to PNG", brokenExif, L"k.png", 0, "the EXIF of the input (it is not what it claims to be)"},
      {"two pieces of a three-piece profile, JPEG to JPEG", twoOfThree, L"l.jpg", 0,
       "the colour profile of the input (it is not what it claims to be)"},
  };
  for (const auto& c : cases) {
    const std::wstring out = folder / c.output;
    const HostRun run = RunHost({L"apply", c.input, L"-o", out, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    const ContainerInfo info = ScanFile(out);
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    // Only the listed kinds are required, and extra ones pass. With `carried` 0 this holds
    // whatever was found, so the warning below is what tests those rows.
    EXPECT_EQ(info.metadata.kinds & c.carried, c.carried) << c.name << ": found " << DescribeMetadataKinds(info.metadata.kinds);
    const std::vector<std::string> warnings = Warnings(run.err);
    if (c.warned == nullptr) {
      EXPECT_TRUE(warnings.empty()) << c.name << ": " << run.err;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.name << ": " << run.err;
    // Position 0 ties the text to the start of the line, while the end is left open; that is why
    // some expected texts stop at "(a BMP file".
    EXPECT_EQ(warnings[0].find("warning: not kept in " + Utf8(out) + ": " + c.warned), 0u) << c.name << ": " << warnings[0];
  }

  // What exactly arrived.
  const ContainerInfo chunks = ScanFile(folder / L"a.png");
  for (const char* kept : {"gAMA", "cHRM", "bKGD", "vpAg"}) EXPECT_TRUE(HasChunk(chunks, kept)) << kept << " lost";
  Bytes bytes;
  ASSERT_TRUE(ReadBytes(folder / L"a.png", &bytes));
  // Searches the raw bytes rather than the scan's list, so a chunk the scan did not list would
  // still show up.
  for (const char* dropped : {"wzQR", "tIME", "sBIT"}) EXPECT_FALSE(Contains(bytes, dropped)) << dropped << " carried";
  EXPECT_EQ(S(ScanFile(folder / L"c.jpg").metadata.photoshop), PhotoshopWithIptc()) << "APP13 as it was";
  EXPECT_EQ(S(ScanFile(folder / L"d.png").metadata.iptc), kIptcRecords);
  ASSERT_TRUE(ReadBytes(folder / L"d.png", &bytes));
  EXPECT_TRUE(Contains(bytes, "Raw profile type iptc"));
  EXPECT_EQ(S(ScanFile(folder / L"f.jpg").metadata.iptc), kIptcRecords);
  EXPECT_EQ(ScanFile(folder / L"g.png").metadata.xmp, xmp);
  EXPECT_EQ(ScanFile(folder / L"h.jpg").metadata.xmp, xmp);
  const ContainerInfo exif = ScanFile(folder / L"i.png");
  EXPECT_TRUE(Contains(exif.metadata.exif, "WzqCam")) << "the camera's make, from the TIFF's own directory";
  // Both outputs come from the same TIFF, and the check above has already ruled out that the two
  // are equal by being empty.
  EXPECT_EQ(ScanFile(folder / L"j.jpg").metadata.exif, exif.metadata.exif);
}

TEST(HostResolution, TheInputsOwnIsWrittenWhereTheEncoderTakesIt) {
  HostTestFolder folder;
  const std::wstring in = folder / L"300dpi.tif";
  // The two axes differ so that swapping them would show. Unit 2 is the inch.
  ASSERT_TRUE(WriteBytes(in, RgbTiff({{282, 5, 1, Rational(300, 1)}, {283, 5, 1, Rational(150, 1)}, {296, 3, 1, Le16(2)}})));
  // A BMP holds whole pixels per metre: 300 / 0.0254 is 11811.02 and 150 / 0.0254 is 5905.5, so a
  // tolerance of 1 accepts rounding either way.
  const struct {
    const wchar_t* output;
    Resolution::Unit unit;
    double x, y, within;
  } cases[] = {
      {L"out.tif", Resolution::Unit::kPerInch, 300, 150, 0.01},
      {L"out.bmp", Resolution::Unit::kPerMetre, 11811, 5906, 1},
  };
  for (const auto& c : cases) {
    const HostRun run = RunHost({L"apply", in, L"-o", folder / c.output, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.output << ": " << run.err;
    const Resolution r = ScanFile(folder / c.output).resolution;
    EXPECT_EQ(r.unit, c.unit) << c.output;
    EXPECT_NEAR(r.x, c.x, c.within) << c.output;
    EXPECT_NEAR(r.y, c.y, c.within) << c.output;
  }
}

TEST(HostHostileFiles, CompressedMetadataBombsAreRefusedBeforeAnyDecoderInflatesThem) {
  HostTestFolder folder;
  const std::string zeros(256u << 20, '\0');  // 256 MiB, deflated to about 250 KB
  const std::string bomb = Deflate(zeros);
  const struct {
    const char* name;
    std::pair<std::string, std::string> chunk;
    const char* names;
  } cases[] = {
      {"zTXt", {"zTXt", Z("Comment\0\0", 9) + bomb}, "zTXt chunk \"Comment\""},
      {"compressed iTXt", {"iTXt", Z("Description\0\1\0\0\0", 16) + bomb}, "iTXt chunk \"Description\""},
  };
  for (const auto& c : cases) {
    const std::wstring in = folder / L"bomb.png";
    ASSERT_TRUE(WriteBytes(in, RgbPng({c.chunk})));
    // --strip is tried too: metadata that would be thrown away anyway must be refused in the same
    // way.
    for (const bool strip : {false, true}) {
      std::vector<std::wstring> arguments = {L"apply", in, L"-o", folder / L"out.png", L"--dir", folder.path()};
      if (strip) arguments.push_back(L"--strip");
      const HostRun run = RunHostFromShell(arguments, "ja_JP.UTF-8");
      EXPECT_EQ(run.exitCode, 1u) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find("cannot read " + Utf8(in) + ": its compressed metadata inflates to more than 16 MiB"),
                std::string::npos)
          << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(c.names), std::string::npos) << c.name << ": " << run.err;
      // A peak of 0 would mean nothing was measured, and would pass the limit below.
      ASSERT_GT(run.peakKilobytes, 0) << c.name;
      // The 256 MiB are never held; what remains is Wine's own start-up.
      EXPECT_LT(run.peakKilobytes, 200 * 1024) << c.name << ": kB at peak";
      // Each run reuses the name bomb.png, so any second entry would be an output or a leftover of
      // the refused run.
      EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"bomb.png"}) << c.name;
    }
  }
}

// A BMP of `width` × `height` at 8 bits, RLE8, with `codes` after a palette
// of `colours` greys.
Bytes Rle8Bmp(int32_t width, int32_t height, const std::string& codes, uint32_t colours = 256) {
  // The pixel data follows the 14-byte file header, the 40-byte info header and four bytes per
  // colour: 1078 with 256 colours, 54 with none.
  const uint32_t offset = 14 + 40 + colours * 4;
  std::string bmp = "BM" + Le32(offset + static_cast<uint32_t>(codes.size())) + Le32(0) + Le32(offset) + Le32(40) +
                    Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(8) +
                    Le32(1) + Le32(static_cast<uint32_t>(codes.size())) + Le32(2835) + Le32(2835) + Le32(colours) + Le32(0);
  // Entry i is the grey i, so the value byte in a code is also the grey it decodes to.
  for (uint32_t i = 0; i < colours; ++i) bmp += std::string(3, static_cast<char>(i)) + '\0';
  bmp += codes;
  return Bytes(bmp.begin(), bmp.end());
}

TEST(HostHostileFiles, RleBitmapsMustHoldTheRowsTheyClaim) {
  HostTestFolder folder;
  std::string rows;
  // A row is two runs and an end-of-line code: 16 pixels of y * 8, 16 of 255, then 00 00. The
  // highest grey is 31 * 8 = 248, so it fits a byte.
  for (int y = 0; y < 32; ++y) rows += Z("\x10", 1) + static_cast<char>(y * 8) + Z("\x10\xff\0\0", 4);
  const std::string eob = Z("\0\1", 2);
  std::string tenRows;
  // One run of 32 pixels fills the row, so these ten rows are complete and only the other 390 are
  // absent.
  for (int y = 0; y < 10; ++y) tenRows += Z("\x20\x40\0\0", 4);
  // 16384 × 16384 in 64 bytes: the header without a palette, and two rows.
  const Bytes tiny = Rle8Bmp(16384, 16384, Z("\xff\x07\0\0\xff\x07\0\0", 8) + eob, 0);
  const struct {
    const char* name;
    Bytes bmp;
    unsigned status;
    const char* says;
  } cases[] = {
      {"whole RLE8 (32 rows)", Rle8Bmp(32, 32, rows + eob), 0, nullptr},
      {"10 of 400 rows", Rle8Bmp(32, 400, tenRows + eob), 1, "the file is truncated"},
      {"64 bytes claiming 16384 x 16384", tiny, 1, "the file is truncated"},
      {"a jump outside the image", Rle8Bmp(32, 32, Z("\0\2\0\x40", 4) + eob), 1, "the file is corrupt"},
  };
  ASSERT_EQ(tiny.size(), 64u);
  for (const auto& c : cases) {
    const std::wstring in = folder / L"rle.bmp";
    const std::wstring out = folder / L"out.png";
    // The cases share out.png, so the one the whole bitmap writes must not be there for the next
    // run. On the first pass there is nothing to delete, and the result is ignored.
    DeleteFileW(out.c_str());
    ASSERT_TRUE(WriteBytes(in, c.bmp)) << c.name;
    const HostRun run = RunHostFromShell({L"apply", in, L"-o", out, L"--dir", folder.path()}, "ja_JP.UTF-8");
    EXPECT_EQ(run.exitCode, c.status) << c.name << ": " << run.err;
    if (c.says) {
      EXPECT_NE(run.err.find("cannot read " + Utf8(in) + ": " + c.says), std::string::npos) << c.name << ": " << run.err;
    }
    EXPECT_LT(run.peakKilobytes, 200 * 1024) << c.name << ": kB at peak";
    if (c.status != 0) continue;
    // The whole one decodes as its codes say: row y (from the bottom) has
    // the grey y × 8 in its left half and white in its right, under the grid.
    const Picture picture = ReadPicture(out);
    ASSERT_TRUE(picture.ok) << c.name;
    // Picture rows count from the top and the BMP's from the bottom, so its row 3 is 31 - 3 = 28
    // here, with grey 24.
    EXPECT_EQ(picture.At(5, 31 - 3)[0], 3 * 8) << "grey of row 3, off the grid";
    EXPECT_EQ(picture.At(20, 31 - 5)[1], 255) << "white of row 5";
  }
}

TEST(HostHostileFiles, EmptyCommentsAreDroppedAndTheRestBoundedWithAWord) {
  HostTestFolder folder;
  Bytes gif = EncodePicture(MakePicture(20, 12, Opaque), ImageKind::kGif, false);
  ASSERT_EQ(gif.back(), 0x3B);
  std::string comments;
  for (int i = 0; i < 200000; ++i) comments += Z("\x21\xFE\0", 3);  // 600 KB of empty comments
  // The comments go in before the trailer byte 0x3B, checked above to be the last; a reader stops
  // there and would not see blocks after it.
  gif.insert(gif.end() - 1, comments.begin(), comments.end());
  const std::wstring empty = folder / L"empty-comments.gif";
  ASSERT_TRUE(WriteBytes(empty, gif));
  const HostRun quiet = RunHost({L"apply", empty, L"-o", folder / L"a.png", L"--dir", folder.path()});
  ASSERT_EQ(quiet.exitCode, 0u) << quiet.err;
  EXPECT_TRUE(Warnings(quiet.err).empty()) << quiet.err;
  Bytes out;
  ASSERT_TRUE(ReadBytes(folder / L"a.png", &out));
  EXPECT_FALSE(Contains(out, "Comment")) << "no chunk for an empty comment";
  // A PNG chunk costs 12 bytes even when empty, so 200000 of them would add at least 2.4 MB.
  EXPECT_LT(out.size(), 20000u);

  Bytes many = EncodePicture(MakePicture(20, 12, Opaque), ImageKind::kGif, false);
  std::string ones;
  // Each comment holds one sub-block of one byte, "x", so none is dropped as empty and exactly 100
  // are over the limit.
  for (size_t i = 0; i < kMaxCarriedPieces + 100; ++i) ones += Z("\x21\xFE\x01x\0", 5);
  many.insert(many.end() - 1, ones.begin(), ones.end());
  const std::wstring full = folder / L"many-comments.gif";
  ASSERT_TRUE(WriteBytes(full, many));
  const HostRun run = RunHost({L"apply", full, L"-o", folder / L"b.png", L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(ScanFile(folder / L"b.png").metadata.pngText.size(), kMaxCarriedPieces);
  const std::vector<std::string> warnings = Warnings(run.err);
  ASSERT_EQ(warnings.size(), 1u) << run.err;
  // The number is spelled out here, so this text has to change together with kMaxCarriedPieces.
  EXPECT_NE(warnings[0].find("not kept in " + Utf8(folder / L"b.png") + ": part of the text (qrlhost carries at most 1024"),
            std::string::npos)
      << warnings[0];
}

}  // namespace
