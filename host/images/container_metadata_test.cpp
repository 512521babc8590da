// What the container scan makes of metadata and resolution, what it
// carries into PNG and JPEG output by the chunk and segment rules, and how
// it stands up to files made to exhaust it (compressed-metadata bombs, RLE
// bitmaps that claim more than they hold).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/metadata_embed.h"
#include "host/images/metadata_words.h"
#include "host/images/unset_pixels.h"
#include "tests/support/metadata_splice.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_zlib.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_bytes::Be16;
using test_bytes::Be32;
using test_bytes::Le16;
using test_bytes::Le32;

// The length is given by hand because the test data holds zero bytes, at which a string built from
// the pointer alone would end. It must count each escape as one byte and leave out the literal's
// own closing zero.
std::string Z(const char* text, size_t length) { return std::string(text, length); }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

using test_zlib::Deflate;

// Gives "(broken)" for data that is no zlib stream and also for content longer than the 1 MiB
// buffer, so a failed comparison shows the word instead of ending the test.
std::string Inflate(const std::string& data) {
  std::string out(1 << 20, '\0');
  // Goes in as the room in the buffer and comes back as the length inflated, to which the string
  // is then cut.
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK) {
    return "(broken)";
  }
  out.resize(size);
  return out;
}

using Chunks = std::vector<std::pair<std::string, std::string>>;

// A PNG of 2 × 2 pixels of `colourType` and `depth` with `chunks` between
// IHDR and IDAT (whose content the scan does not read), then IEND.
Bytes Png(const Chunks& chunks, int colourType = 2, int depth = 8) {
  std::string png = test_bytes::kPngSignature;
  const auto chunk = [&](const std::string& type, const std::string& data) { png += test_bytes::PngChunk(type, data); };
  // Width and height are four bytes each, then depth and colour type; the three zeros are the
  // compression, filter and interlace methods. That makes the 13 bytes of IHDR.
  chunk("IHDR", Be32(2) + Be32(2) + std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0});
  // The chunks go in as given, without sorting or checking, so a case that needs a palette must
  // put PLTE ahead of the chunk that refers to it.
  for (const auto& c : chunks) chunk(c.first, c.second);
  chunk("IDAT", test_bytes::StoredZlib(""));
  chunk("IEND", "");
  return B(png);
}

// A segment's length counts its own two bytes but not the marker, hence the 2 added: an empty body
// is written as length 2.
std::string JpegSegment(uint8_t marker, const std::string& body) {
  return std::string{'\xFF', static_cast<char>(marker)} + Be16(static_cast<uint32_t>(body.size() + 2)) + body;
}

// A JPEG's structure: SOI, the segments (a JFIF one among them if wanted),
// a baseline frame of 8 × 8, one scan, EOI.
Bytes Jpeg(const std::vector<std::pair<uint8_t, std::string>>& segments) {
  std::string jpeg = "\xFF\xD8";
  for (const auto& s : segments) jpeg += JpegSegment(s.first, s.second);
  // Precision 8, height 8, width 8, then one component with its sampling and table: nine bytes.
  // The scan takes the depth from the first and the size from the four after it.
  jpeg += JpegSegment(0xC0, Z("\x08\0\x08\0\x08\x01\x01\x11\0", 9));
  // The two bytes of scan data hold no FF, so the next marker after them is the end of the image.
  jpeg += JpegSegment(0xDA, Z("\1\1\0\0\x3f\0", 6)) + "\x12\x34\xFF\xD9";
  return B(jpeg);
}

// The name with its zero and the version fill seven bytes, which puts the unit at offset 7 and the
// densities at 8 and 10, where ScanJpegApp reads them. The last two zeros say there is no
// thumbnail.
std::string Jfif(int units, uint32_t x, uint32_t y) {
  return Z("JFIF\0\1\2", 7) + static_cast<char>(units) + Be16(x) + Be16(y) + Z("\0\0", 2);
}

// Photoshop's image resources: (id, data) each as "8BIM", id, an empty name,
// size, data padded to even.
std::string PhotoshopResources(const std::vector<std::pair<uint16_t, std::string>>& resources) {
  std::string out;
  for (const auto& r : resources) {
    out += "8BIM" + Be16(r.first) + Z("\0\0", 2) + Be32(static_cast<uint32_t>(r.second.size())) + r.second;
    // The padding byte is not counted in the size written before the data. The 27 bytes of
    // kIptcRecords are odd in number, so the tests below do meet this case.
    if (r.second.size() & 1) out += '\0';
  }
  return out;
}

// IPTC-IIM records: keywords and a city, as a picture agency writes them.
const std::string kIptcRecords = Z("\x1c\x02\x00\x00\x02\x00\x04", 7) + Z("\x1c\x02\x19\x00\x05", 5) + "grids" +
                          Z("\x1c\x02\x5a\x00\x05", 5) + "Osaka";

// A little-endian TIFF entry: tag, type, count and its value bytes (placed
// out of line by Tiff() when longer than four).
struct Entry {
  uint16_t tag, type;
  // The number of values, not of bytes: one RATIONAL has count 1 and eight bytes of value. Tiff()
  // does not check that count, type and value agree.
  uint32_t count;
  std::string value;
};

// A TIFF of one 2 × 2 grey page (one strip) with `extra` entries besides
// the image's own, and, when `exif` is given, an EXIF directory of those.
Bytes Tiff(std::vector<Entry> extra, const std::vector<Entry>& exif = {}) {
  // These are the tags the page itself needs. Tag 273, the strip's offset, starts empty and is
  // filled in once the sizes before the strip are known; tag 279 says the strip is 4 bytes, one
  // for each of the 2 × 2 pixels.
  std::vector<Entry> entries = {{256, 3, 1, Le16(2) + Le16(0)}, {257, 3, 1, Le16(2) + Le16(0)},
                                {258, 3, 1, Le16(8) + Le16(0)}, {262, 3, 1, Le16(1) + Le16(0)},
                                {273, 4, 1, ""},                {277, 3, 1, Le16(1) + Le16(0)},
                                {279, 4, 1, Le32(4)}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  // The pointer to the EXIF directory is an entry like the others and must be present before the
  // sizes are measured, or the offsets would be 12 bytes short.
  if (!exif.empty()) entries.push_back({34665, 4, 1, ""});
  // TIFF wants a directory's entries in ascending order of tag, and `extra` may come in any order.
  // The `exif` list is not sorted, so callers pass it in order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // Directory, its values, the EXIF directory and its values, the strip.
  std::string values, exifValues;
  // Appends one directory to `out` and the values too long for its entries to `store`. `at` is
  // where the directory will lie in the file, and the caller must put `store` straight after it
  // for the offsets to hold.
  const auto place = [](const std::vector<Entry>& list, uint32_t at, std::string* out, std::string* store) {
    // Two bytes of entry count, 12 for each entry and 4 for the next directory's offset precede
    // the values: seven entries at offset 8 give 8 + 2 + 84 + 4 = 98.
    const uint32_t valuesAt = at + 2 + 12 * static_cast<uint32_t>(list.size()) + 4;
    *out += Le16(static_cast<uint32_t>(list.size()));
    for (const Entry& e : list) {
      *out += Le16(e.tag) + Le16(e.type) + Le32(e.count);
      // A value of up to four bytes sits in the entry itself, zeros after it; a longer one leaves
      // its offset there. An empty placeholder therefore takes as much room as the number that
      // later replaces it.
      if (e.value.size() <= 4) {
        *out += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        *out += Le32(valuesAt + static_cast<uint32_t>(store->size()));
        *store += e.value;
        // Keeps the next value at an even offset, as TIFF asks.
        if (store->size() & 1) *store += '\0';
      }
    }
    *out += Le32(0);
  };
  // Two passes: sizes first, offsets then.
  std::string first, exifDirectory;
  place(entries, 8, &first, &values);
  // The sizes of the first pass hold for the second, because the offsets filled in between fit
  // inside their entries. With no extra entries this is 8 + 90 + 0 = 98.
  const uint32_t exifAt = 8 + static_cast<uint32_t>(first.size() + values.size());
  // One pass is enough for the EXIF directory: its place is known by now and none of its own
  // values needs filling in.
  place(exif, exifAt, &exifDirectory, &exifValues);
  // For an empty list place() still writes a count of zero and a next offset, six bytes that do
  // not go into the file, so they must not be counted either.
  const uint32_t stripAt = exifAt + static_cast<uint32_t>(exif.empty() ? 0 : exifDirectory.size() + exifValues.size());
  for (Entry& e : entries) {
    if (e.tag == 273) e.value = Le32(stripAt);
    if (e.tag == 34665) e.value = Le32(exifAt);
  }
  // place() appends, so without the clearing the second directory would follow the first.
  first.clear();
  values.clear();
  place(entries, 8, &first, &values);
  // The header takes 8 bytes and names offset 8 as the first directory, matching the `at` given to
  // place().
  std::string tiff = Z("II*\0", 4) + Le32(8) + first + values;
  if (!exif.empty()) tiff += exifDirectory + exifValues;
  // The four bytes of the strip come last, at stripAt.
  return B(tiff + "\x10\x20\x30\x40");
}

// `digits` is the alphabet of sixteen characters, which decides between upper and lower case. The
// loop takes unsigned bytes so that one of 0x80 or more does not shift to a negative index.
std::string Hex(const std::string& bytes, const char* digits) {
  std::string out;
  for (unsigned char ch : bytes) out += std::string{digits[ch >> 4], digits[ch & 15]};
  return out;
}

std::string Rational(uint32_t n, uint32_t d) { return Le32(n) + Le32(d); }

// A BMP of `width` × `height` at `bits` a pixel with a palette of
// `colours` greys (the header's count of colours used; 0 says 2^bits, of
// which none is stored), then `pixels`: rows, or RLE codes.
Bytes PaletteBmp(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours,
                 const std::string& pixels) {
  // File header, info header, then four bytes a colour: 16 colours put the pixels at offset 118.
  // The palette is stored in full even where `colours` is more than the depth can index, as in the
  // case with 300.
  const uint32_t offset = 14 + 40 + 4 * colours;
  // The sizes and offset agree with what is really stored. The two resolutions of 2835 pixels per
  // metre land at bytes 38 to 45, which the resolution test overwrites.
  std::string bmp = "BM" + Le32(offset + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + Le32(40) +
                    Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) + Le16(1) +
                    Le16(static_cast<uint32_t>(bits)) + Le32(compression) + Le32(static_cast<uint32_t>(pixels.size())) +
                    Le32(2835) + Le32(2835) + Le32(colours) + Le32(0);
  // The greys spread evenly from 0 to 255: 16 colours go in steps of 17. The max keeps a palette
  // of one colour from dividing by zero.
  for (uint32_t i = 0; i < colours; ++i) bmp += std::string(3, static_cast<char>(i * 255 / std::max(1u, colours - 1))) + '\0';
  return B(bmp + pixels);
}

// A BMP of `width` × `height` at 8 or 4 bits, RLE-compressed: `codes` after
// a palette of 16 greys.
Bytes RleBmp(int32_t width, int32_t height, int bits, const std::string& codes) {
  // Compression 1 is RLE8 and 2 is RLE4. The palette has 16 entries at either depth, so an 8-bit
  // code can name an index past it while a 4-bit one cannot.
  return PaletteBmp(width, height, bits, bits == 8 ? 1 : 2, 16, codes);
}

ContainerInfo Scan(const Bytes& bytes) { return ScanContainer(bytes.data(), bytes.size()); }

// Lets a failed comparison print the unit in words instead of an enum's bytes.
const char* UnitName(Resolution::Unit unit) {
  switch (unit) {
    case Resolution::Unit::kNone: return "none";
    case Resolution::Unit::kAspect: return "aspect";
    case Resolution::Unit::kPerInch: return "per inch";
    case Resolution::Unit::kPerCentimetre: return "per cm";
    case Resolution::Unit::kPerMetre: return "per metre";
  }
  // Reached for a value outside the enum; the switch has no default, so that a compiler can warn
  // when a unit is added and not named here.
  return "?";
}

// One small file for each way a format states or fails to state its resolution. Numbers are
// compared as the file gives them, with no change of unit: 118 per centimetre must not come back
// as dots per inch.
TEST(ScanResolution, IsReadExactlyAsTheFileStatesItAndNoneStaysNone) {
  using U = Resolution::Unit;
  // The whole TIFF serves as the EXIF of a JPEG, with the resolution in its first directory: 72/1
  // both ways, and unit 2 for inches.
  const std::string exif72 = S(Tiff({{282, 5, 1, Rational(72, 1)}, {283, 5, 1, Rational(72, 1)}, {296, 3, 1, Le16(2)}}));
  std::string bmpNone = S(RleBmp(2, 1, 8, Z("\x02\x01\0\1", 4)));
  // Clears both pixels-per-metre fields, four bytes each from offset 38; zeros there mean that no
  // resolution is stated.
  bmpNone.replace(38, 8, std::string(8, '\0'));
  const struct {
    const char* name;
    Bytes file;
    U unit;
    // A fraction is expected as its quotient, so 600/2 is 300. Where the unit is kNone both
    // numbers must be 0, also when the file held numbers beside a unit nobody knows.
    double x, y;
  } cases[] = {
      {"PNG pHYs per metre", Png({{"pHYs", Be32(2835) + Be32(3780) + '\1'}}), U::kPerMetre, 2835, 3780},
      {"PNG pHYs aspect only", Png({{"pHYs", Be32(1) + Be32(2) + '\0'}}), U::kAspect, 1, 2},
      {"PNG without pHYs", Png({}), U::kNone, 0, 0},
      {"PNG pHYs of unknown unit", Png({{"pHYs", Be32(1) + Be32(2) + '\7'}}), U::kNone, 0, 0},
      {"JFIF aspect only, 72:72", Jpeg({{0xE0, Jfif(0, 72, 72)}}), U::kAspect, 72, 72},
      {"JFIF 300 dpi", Jpeg({{0xE0, Jfif(1, 300, 300)}}), U::kPerInch, 300, 300},
      {"JFIF per centimetre", Jpeg({{0xE0, Jfif(2, 118, 59)}}), U::kPerCentimetre, 118, 59},
      {"JFIF of density 0", Jpeg({{0xE0, Jfif(1, 0, 0)}}), U::kNone, 0, 0},
      {"JPEG without JFIF, EXIF at 72 dpi", Jpeg({{0xE1, Z("Exif\0\0", 6) + exif72}}), U::kPerInch, 72, 72},
      {"JFIF before EXIF wins", Jpeg({{0xE0, Jfif(0, 1, 1)}, {0xE1, Z("Exif\0\0", 6) + exif72}}), U::kAspect, 1, 1},
      {"JPEG with neither", Jpeg({}), U::kNone, 0, 0},
      {"JPEG whose EXIF is a TIFF header cut before the directory's offset", Jpeg({{0xE1, Z("Exif\0\0II*\0\x08", 11)}}),
       U::kNone, 0, 0},
      {"BMP pixels per metre", RleBmp(2, 1, 8, Z("\x02\x01\0\1", 4)), U::kPerMetre, 2835, 2835},
      {"BMP of none", B(bmpNone), U::kNone, 0, 0},
      {"TIFF inches", Tiff({{282, 5, 1, Rational(600, 2)}, {283, 5, 1, Rational(150, 1)}}), U::kPerInch, 300, 150},
      {"TIFF no unit: aspect", Tiff({{282, 5, 1, Rational(2, 1)}, {283, 5, 1, Rational(1, 1)}, {296, 3, 1, Le16(1)}}),
       U::kAspect, 2, 1},
      {"TIFF centimetres", Tiff({{282, 5, 1, Rational(40, 1)}, {283, 5, 1, Rational(40, 1)}, {296, 3, 1, Le16(3)}}),
       U::kPerCentimetre, 40, 40},
      {"TIFF with a zero denominator", Tiff({{282, 5, 1, Rational(1, 0)}, {283, 5, 1, Rational(1, 1)}}), U::kNone, 0, 0},
      {"TIFF without", Tiff({}), U::kNone, 0, 0},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.file);
    // An odd or missing resolution must not make the file unsound, so this holds for the cut EXIF
    // and the zero denominator too. A failure here ends the loop, since the numbers of a file that
    // did not scan mean little.
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    EXPECT_STREQ(UnitName(info.resolution.unit), UnitName(c.unit)) << c.name;
    EXPECT_EQ(info.resolution.x, c.x) << c.name;
    EXPECT_EQ(info.resolution.y, c.y) << c.name;
  }
}

// Each row sends one chunk, with a palette where it needs one, through the scan. For chunks the
// scan has no rule for, the case of the fourth letter decides: wzQr is safe to copy and kept, wzQR
// is not and is dropped.
TEST(PngChunkRules, EachChunkIsCarriedConvertedOrDroppedByItsRule) {
  const struct {
    const char* name;
    Chunks chunks;
    int colourType, depth;
    // Background colours are expected as three 16-bit samples holding 8-bit values, whatever the
    // input was: grey 15 of 4 bits becomes 255 three times, 0x8080 becomes 0x0080, and palette
    // index 1 becomes the second entry's 4, 5, 6. A value the depth or palette cannot hold drops
    // the chunk.
    std::string carried;  // the chunk carried ("" for none): type and data
    unsigned kinds;
  } cases[] = {
      {"gAMA", {{"gAMA", Be32(45455)}}, 2, 8, "gAMA" + Be32(45455), kColourInfo},
      {"cHRM", {{"cHRM", std::string(32, '\x11')}}, 2, 8, "cHRM" + std::string(32, '\x11'), kColourInfo},
      {"sRGB", {{"sRGB", Z("\0", 1)}}, 2, 8, Z("sRGB\0", 5), kColourInfo},
      {"bKGD of 8-bit RGB", {{"bKGD", Z("\0\x0a\0\x14\0\x1e", 6)}}, 2, 8, Z("bKGD\0\x0a\0\x14\0\x1e", 10), kOtherChunks},
      {"bKGD of 16-bit RGBA, to 8 bits", {{"bKGD", Z("\xff\xff\x80\x80\0\0", 6)}}, 6, 16,
       Z("bKGD\0\xff\0\x80\0\0", 10), kOtherChunks},
      {"bKGD of 4-bit grey", {{"bKGD", Z("\0\x0f", 2)}}, 0, 4, Z("bKGD\0\xff\0\xff\0\xff", 10), kOtherChunks},
      {"bKGD of 4-bit grey out of range", {{"bKGD", Z("\0\x10", 2)}}, 0, 4, "", 0},
      {"bKGD of a palette entry", {{"PLTE", "\1\2\3\4\5\6"}, {"bKGD", "\1"}}, 3, 8, Z("bKGD\0\4\0\5\0\6", 10),
       kOtherChunks},
      {"bKGD past the palette", {{"PLTE", "\1\2\3"}, {"bKGD", "\1"}}, 3, 8, "", 0},
      {"sBIT", {{"sBIT", "\5\6\5"}}, 2, 8, "", 0},
      {"hIST", {{"PLTE", "\1\2\3"}, {"hIST", Z("\0\1", 2)}}, 3, 8, "", 0},
      {"tIME", {{"tIME", Z("\x07\xea\x0c\x1e\x0a\x00\x00", 7)}}, 2, 8, "", 0},
      {"sPLT", {{"sPLT", Z("p\0\x08\1\2\3\4\0\1", 9)}}, 2, 8, "", 0},
      {"tRNS", {{"tRNS", Z("\0\1\0\2\0\3", 6)}}, 2, 8, "", 0},
      {"unknown, safe to copy", {{"vpAg", "abc"}}, 2, 8, "vpAgabc", kOtherChunks},
      {"private, safe to copy", {{"wzQr", "x"}}, 2, 8, "wzQrx", kOtherChunks},
      {"unknown, unsafe to copy", {{"wzQR", "x"}}, 2, 8, "", 0},
      {"a signature: unsafe to copy", {{"dSIG", "sig"}}, 2, 8, "", 0},
      {"pHYs: the resolution, not a chunk", {{"pHYs", Be32(1) + Be32(1) + '\1'}}, 2, 8, "", 0},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(Png(c.chunks, c.colourType, c.depth));
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    // Compared as a whole, so a dropped chunk must leave no bit behind and a kept one must set no
    // other.
    EXPECT_EQ(info.metadata.kinds, c.kinds) << c.name;
    if (c.carried.empty()) {
      EXPECT_TRUE(info.metadata.pngChunks.empty()) << c.name;
    } else {
      // Asserted, not merely expected, because the next line reads the first element.
      ASSERT_EQ(info.metadata.pngChunks.size(), 1u) << c.name;
      EXPECT_EQ(S(info.metadata.pngChunks[0]), c.carried) << c.name;
    }
  }
}

// The input has its chunks deliberately mixed, with the colour chunks behind others that must
// follow them in the output. They are scanned, listed for output, written into a bare PNG and
// scanned again.
TEST(PngChunkRules, PngToPngCarriesTheKeptChunksAheadOfTheImageWithColourFirst) {
  const Bytes in = Png({{"vpAg", "abc"},
                        {"gAMA", Be32(45455)},
                        {"tEXt", Z("Title\0grid", 10)},
                        {"bKGD", Z("\0\1\0\2\0\3", 6)},
                        {"tIME", Z("\x07\xea\x0c\x1e\x0a\x00\x00", 7)},
                        {"sRGB", "\1"},
                        {"eXIf", Z("MM\0*\0\0\0\x08\0\0", 10)}});
  const ContainerInfo was = Scan(in);
  std::vector<std::string> order;
  for (const PngChunkData& chunk : PngMetadataChunks(was.metadata)) order.push_back(chunk.type);
  // gAMA and sRGB move to the front, ahead of EXIF and text, and the other kept chunks close the
  // list in their input order. tIME is absent because the scan does not carry it.
  EXPECT_EQ(order, (std::vector<std::string>{"gAMA", "sRGB", "eXIf", "tEXt", "vpAg", "bKGD"}));
  // The target PNG has no metadata of its own, so whatever this second scan finds came through the
  // embedding.
  const ContainerInfo now = Scan(EmbedInPng(Png({}), was.metadata));
  ASSERT_EQ(now.soundness, Soundness::kWhole) << now.problem;
  EXPECT_EQ(now.metadata.kinds, unsigned{kColourInfo | kOtherChunks | kText | kExif});
  EXPECT_EQ(now.metadata.kinds, was.metadata.kinds);
  // Writing changes the order of the chunks, so the two lists are compared by content alone.
  auto sorted = [](std::vector<std::vector<uint8_t>> chunks) {
    std::sort(chunks.begin(), chunks.end());
    return chunks;
  };
  EXPECT_EQ(sorted(now.metadata.pngChunks), sorted(was.metadata.pngChunks));
  EXPECT_EQ(now.metadata.pngText, was.metadata.pngText);
}

// The zTXt data of the "Raw profile type iptc" chunk among `chunks`, inflated.
std::string RawIptcProfileText(const std::vector<PngChunkData>& chunks) {
  for (const PngChunkData& chunk : chunks) {
    const std::string data = S(chunk.data);
    // The 21 letters, the zero that ends them and the zero for the compression method make 23
    // bytes; the compressed text begins right after.
    const std::string keyword = Z("Raw profile type iptc\0\0", 23);
    if (chunk.type == "zTXt" && data.compare(0, keyword.size(), keyword) == 0) return Inflate(data.substr(keyword.size()));
  }
  // A text that no expected profile equals, so a missing chunk shows up as a failed comparison.
  return "(none)";
}

// Follows the same 27 bytes of records through JPEG to JPEG, JPEG to PNG and PNG back to JPEG,
// scanning each output afresh, so that writer and reader have to agree at each step.
TEST(IptcRoundTrips, JpegKeepsItsApp13AndPngCarriesARawProfileBothWays) {
  // The first resource is there to show that a JPEG output keeps resources the scan does not
  // interpret.
  const std::string resources = PhotoshopResources({{0x03ED, std::string(16, '\x01')}, {0x0404, kIptcRecords}});
  const Bytes jpeg = Jpeg({{0xE0, Jfif(1, 72, 72)}, {0xED, Z("Photoshop 3.0\0", 14) + resources}});
  const ContainerInfo in = Scan(jpeg);
  ASSERT_EQ(in.soundness, Soundness::kWhole) << in.problem;
  // The JFIF density is a resolution and not metadata, so IPTC is the one kind reported.
  EXPECT_EQ(in.metadata.kinds, unsigned{kIptc});
  EXPECT_EQ(S(in.metadata.iptc), kIptcRecords);
  EXPECT_EQ(S(in.metadata.photoshop), resources);

  // JPEG to JPEG: the resources as they were, the other one included.
  const ContainerInfo jpegOut = Scan(EmbedInJpeg(Jpeg({{0xE0, Jfif(1, 72, 72)}}), in.metadata));
  EXPECT_EQ(jpegOut.metadata.kinds, unsigned{kIptc});
  // Compared byte for byte, so neither the order of the resources nor their padding may change on
  // the way.
  EXPECT_EQ(S(jpegOut.metadata.photoshop), resources);

  // JPEG to PNG: a raw profile in the form other tools read.
  const std::vector<PngChunkData> chunks = PngMetadataChunks(in.metadata);
  std::string hex;
  // The digits go 36 bytes, or 72 characters, to a line, each line started by a line break. The 27
  // bytes of these records fill part of one line.
  for (size_t i = 0; i < kIptcRecords.size(); i += 36) hex += "\n" + Hex(kIptcRecords.substr(i, 36), "0123456789abcdef");
  // The length is right-aligned in eight columns, which for the two digits of 27 means six spaces
  // before it.
  EXPECT_EQ(RawIptcProfileText(chunks), "\niptc\n      " + std::to_string(kIptcRecords.size()) + hex + "\n");
  const ContainerInfo pngOut = Scan(EmbedInPng(Png({}), in.metadata));
  EXPECT_EQ(pngOut.metadata.kinds, unsigned{kIptc});
  EXPECT_EQ(S(pngOut.metadata.iptc), kIptcRecords);
  EXPECT_TRUE(pngOut.metadata.pngText.empty()) << "the profile is read as IPTC, not carried again as text";

  // PNG to JPEG: the records wrapped in Photoshop's resources.
  const ContainerInfo back = Scan(EmbedInJpeg(Jpeg({}), pngOut.metadata));
  EXPECT_EQ(back.metadata.kinds, unsigned{kIptc});
  // Only the records are compared on this way back: the PNG held no other resource that could
  // return.
  EXPECT_EQ(S(back.metadata.iptc), kIptcRecords);

  // Raw profiles as other tools write them: uncompressed, in upper case, or
  // holding Photoshop's resources rather than bare records; one whose
  // length says more than its digits hold stays text.
  const std::string wrapped = PhotoshopResources({{0x0404, kIptcRecords}});
  const std::string size = std::to_string(kIptcRecords.size());
  // The three profiles differ in wrapping, not in meaning: the first two must give the same bare
  // records, whether the digits spell those records or a 8BIM resource around them. The last
  // claims 999 bytes and has digits for 27.
  const struct {
    const char* name;
    Bytes png;
    unsigned kinds;
  } profiles[] = {
      {"tEXt, upper case", Png({{"tEXt", Z("Raw profile type iptc\0", 22) + "\niptc\n" + size + "\n" +
                                             Hex(kIptcRecords, "0123456789ABCDEF")}}),
       kIptc},
      {"8BIM inside", Png({{"zTXt", Z("Raw profile type iptc\0\0", 23) +
                                        Deflate("\n8bim\n" + std::to_string(wrapped.size()) + "\n" +
                                                Hex(wrapped, "0123456789abcdef"))}}),
       kIptc},
      {"length beyond its digits", Png({{"tEXt", Z("Raw profile type iptc\0", 22) + "\niptc\n999\n" +
                                                     Hex(kIptcRecords, "0123456789abcdef")}}),
       kText},
  };
  for (const auto& p : profiles) {
    const ContainerInfo info = Scan(p.png);
    EXPECT_EQ(info.metadata.kinds, p.kinds) << p.name;
    // The refused profile counts as text, so there are no records to compare for it.
    if (p.kinds == kIptc) EXPECT_EQ(S(info.metadata.iptc), kIptcRecords) << p.name;
  }
}

// Sends XMP, a colour profile and text through compressed chunks, and adds one chunk whose content
// is no zlib stream. That one must neither spoil the file nor be lost.
TEST(CompressedPngMetadata, IsInflatedAndReadAsWhatItIs) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><wzq/></x:xmpmeta>";
  const std::string profile = test_bytes::IccProfile(3000, '\x42');
  // After the keyword of the iTXt come its zero, the flag 1 for compressed, the method 0 and two
  // empty strings for language and translated keyword, 22 bytes in all before the compressed text.
  const ContainerInfo info = Scan(Png({{"iTXt", Z("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflate(xmp)},
                                       {"iCCP", Z("icc\0\0", 5) + Deflate(profile)},
                                       {"zTXt", Z("Comment\0\0", 9) + Deflate("made here")},
                                       {"zTXt", Z("Broken\0\0", 8) + "not zlib"}}));
  ASSERT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  EXPECT_EQ(info.metadata.kinds, unsigned{kXmp | kColourProfile | kText});
  EXPECT_EQ(info.metadata.xmp, xmp);
  EXPECT_EQ(S(info.metadata.icc), profile) << "the profile, for outputs that take it uncompressed";
  // The XMP chunk is not among them, because it was recognised and taken as XMP.
  ASSERT_EQ(info.metadata.pngText.size(), 2u) << "both text chunks carried as they came, even the broken one";
  // A carried text chunk begins with its type, so the first ten bytes are the type and the
  // keyword.
  EXPECT_EQ(S(info.metadata.pngText[1]).substr(0, 10), Z("zTXtBroken", 10));
  // PNG to JPEG: the XMP and the profile now have somewhere to go.
  const ContainerInfo jpeg = Scan(EmbedInJpeg(Jpeg({}), info.metadata));
  // Neither is compressed in a JPEG, so this works only because the scan kept the inflated forms.
  EXPECT_EQ(jpeg.metadata.xmp, xmp);
  EXPECT_EQ(S(jpeg.metadata.icc), profile);
}

TEST(CompressedPngMetadata, BeyondSixteenMibInAllTheFileIsRefusedNamingTheChunk) {
  const std::string mib(1 << 20, '\0');
  std::string justUnder;
  // Sixteen times 1 MiB is exactly kMaxInflatedMetadata, which must still pass; one byte more, in
  // `over`, must not. Zeros compress well, so the files themselves stay small.
  for (int i = 0; i < 16; ++i) justUnder += mib;
  const std::string over = justUnder + "!";
  // Nine MiB alone is within the limit. Two such chunks make 18, which shows that the limit is on
  // their sum and not on each chunk.
  const std::string half = Deflate(justUnder.substr(0, 9 << 20));
  const struct {
    const char* name;
    Bytes png;
    // The refusal must name the chunk that went over, in the last case the second of the two. The
    // unprintable byte in its keyword is expected as a question mark.
    const char* names;  // in the message; nullptr when the file passes
  } cases[] = {
      {"zTXt of 16 MiB", Png({{"zTXt", Z("Comment\0\0", 9) + Deflate(justUnder)}}), nullptr},
      {"zTXt of 16 MiB and a byte", Png({{"zTXt", Z("Comment\0\0", 9) + Deflate(over)}}), "zTXt chunk \"Comment\""},
      {"compressed iTXt", Png({{"iTXt", Z("Note\0\1\0\0\0", 9) + Deflate(over)}}), "iTXt chunk \"Note\""},
      {"compressed XMP", Png({{"iTXt", Z("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflate(over)}}),
       "iTXt chunk \"XML:com.adobe.xmp\""},
      {"iCCP", Png({{"iCCP", Z("big\0\0", 5) + Deflate(over)}}), "iCCP chunk \"big\""},
      {"two of 9 MiB", Png({{"zTXt", Z("a\0\0", 3) + half}, {"zTXt", Z("b\x01\0\0", 4) + half}}), "zTXt chunk \"b?\""},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.png);
    // Files at the limit have no message to search, and the null pointer must not reach find().
    if (c.names == nullptr) {
      EXPECT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
      continue;
    }
    EXPECT_EQ(info.soundness, Soundness::kTooLarge) << c.name << ": " << info.problem;
    EXPECT_NE(info.problem.find(c.names), std::string::npos) << c.name << ": " << info.problem;
    EXPECT_NE(info.problem.find("16 MiB"), std::string::npos) << c.name << ": " << info.problem;
  }
}

// Checks both bounds, the number of pieces and their bytes, with data that reaches one while
// staying under the other, and that empty comments use up neither.
TEST(CarriedMetadata, EmptyCommentsAreDroppedAndTheRestBounded) {
  std::vector<std::pair<uint8_t, std::string>> segments;
  // Nearly three times kMaxCarriedPieces, and ahead of the others: if the empty ones were counted,
  // no comment with text would find room.
  for (int i = 0; i < 3000; ++i) segments.push_back({0xFE, ""});
  // Of these 1029 comments 1024 are kept; the five left over set the text bit in `partial`.
  for (size_t i = 0; i < kMaxCarriedPieces + 5; ++i) segments.push_back({0xFE, "c"});
  const ContainerInfo jpeg = Scan(Jpeg(segments));
  EXPECT_EQ(jpeg.metadata.comments.size(), kMaxCarriedPieces);
  EXPECT_EQ(jpeg.metadata.partial, unsigned{kText});
  const ContainerInfo empty = Scan(Jpeg({{0xFE, ""}, {0xFE, ""}}));
  // A file whose comments are all empty reports no text at all.
  EXPECT_EQ(empty.metadata.kinds, 0u);
  EXPECT_TRUE(empty.metadata.comments.empty());

  // A GIF of empty comments and one with text.
  std::string gif = "GIF89a" + Le16(1) + Le16(1) + Z("\x80\0\0", 3) + std::string(6, '\0');
  // An extension whose first sub-block length is already the terminator, which SkipGifSubBlocks
  // accepts with nothing collected.
  for (int i = 0; i < 1000; ++i) gif += Z("\x21\xFE\0", 3);
  // The one comment with text, then a 1 × 1 frame: without a frame the scan would call the file
  // corrupt.
  gif += Z("\x21\xFE\x02hi\0", 6) + Z("\x2C\0\0\0\0\1\0\1\0\0\x02\x02\x44\x01\0\x3B", 16);
  const ContainerInfo g = Scan(B(gif));
  ASSERT_EQ(g.soundness, Soundness::kWhole) << g.problem;
  EXPECT_EQ(g.metadata.comments, std::vector<std::string>{"hi"});
  // Leaving out empty comments loses nothing, so it does not count as partial.
  EXPECT_EQ(g.metadata.partial, 0u);

  // Bytes: pieces of 64 KB, fewer than the count allows, more than 16 MiB.
  Chunks chunks;
  // 300 chunks are well below the limit of 1024 pieces, so it is the byte limit that stops them.
  for (size_t i = 0; i < 300; ++i) chunks.push_back({"tEXt", Z("k\0", 2) + std::string(65536, 'v')});
  const ContainerInfo png = Scan(Png(chunks));
  // A chunk counts with its four letters of type: 65542 bytes, of which 255 fit in 16 MiB. The
  // 256th would pass the limit and is left out whole, not cut.
  EXPECT_EQ(png.metadata.pngText.size(), kMaxCarriedBytes / (65538 + 4)) << "as many whole chunks as fit";
  EXPECT_EQ(png.metadata.partial, unsigned{kText});
}

// One value of a tag in an EXIF structure's directory at `ifd` (SHORT or
// LONG, or a RATIONAL's numerator); -1 when absent.
long ExifValue(const Bytes& exif, uint32_t ifd, uint16_t tag, uint32_t* denominator = nullptr) {
  // Reads little-endian numbers without a check of their own, so the callers below test the range
  // first. The structures given to it must be in "II" order.
  const auto le16 = [&](size_t at) { return static_cast<uint32_t>(exif[at] | exif[at + 1] << 8); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  // A directory that would start past the end counts as one without the tag.
  if (ifd + 2 > exif.size()) return -1;
  for (uint32_t i = 0; i < le16(ifd); ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > exif.size() || le16(entry) != tag) continue;
    const uint32_t type = le16(entry + 2);
    if (type == 3) return le16(entry + 8);
    if (type == 4) return le32(entry + 8);
    // A RATIONAL does not fit in its entry, so the entry holds the offset of eight bytes,
    // numerator first. That offset is checked before it is followed.
    if (type == 5 && le32(entry + 8) + 8 <= exif.size()) {
      if (denominator) *denominator = le32(le32(entry + 8) + 4);
      return le32(le32(entry + 8));
    }
    // For text the count is enough to tell that the right entry came through; its characters are
    // not compared.
    if (type == 2) return le32(entry + 4);  // ASCII: its length
  }
  return -1;
}

// A TIFF's tags lie among those of the picture itself, so its EXIF has to be rebuilt as a
// structure on its own. The test checks what goes into it, what stays out, and that the offsets
// inside were made anew.
TEST(TiffMetadata, ExifBecomesAStructureOfItsOwnAndIptcIsRead) {
  // Maker, orientation and IPTC go into the main directory, exposure time, sensitivity and a
  // pointer into the EXIF one. The exposure of 1/125 needs an offset, so it shows whether values
  // stored out of line are moved along.
  const Bytes tiff = Tiff({{271, 2, 10, Z("Wzq Works", 10)}, {274, 3, 1, Le16(6)},
                           {33723, 7, static_cast<uint32_t>(kIptcRecords.size()), kIptcRecords}},
                          {{33434, 5, 1, Rational(1, 125)}, {34855, 3, 1, Le16(400)}, {40965, 4, 1, Le32(8)}});
  const ContainerInfo info = Scan(tiff);
  ASSERT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  EXPECT_EQ(info.metadata.kinds, unsigned{kExif | kIptc});
  EXPECT_EQ(S(info.metadata.iptc), kIptcRecords);
  const Bytes& exif = info.metadata.exif;
  ASSERT_GE(exif.size(), 8u);
  // The header names offset 8 as the first directory, which is what the calls of ExifValue below
  // rely on.
  EXPECT_EQ(S(Bytes(exif.begin(), exif.begin() + 8)), Z("II*\0\x08\0\0\0", 8));
  EXPECT_EQ(ExifValue(exif, 8, 274), 6) << "orientation";
  EXPECT_EQ(ExifValue(exif, 8, 271), 10) << "make";
  EXPECT_EQ(ExifValue(exif, 8, 256), -1) << "the image's own tags stay behind";
  const long exifIfd = ExifValue(exif, 8, 34665);
  // The directory of exposure data must come after the first one. The assertion also stops a -1
  // from being cast to an unsigned offset below.
  ASSERT_GT(exifIfd, 8);
  uint32_t denominator = 0;
  EXPECT_EQ(ExifValue(exif, static_cast<uint32_t>(exifIfd), 33434, &denominator), 1) << "exposure";
  EXPECT_EQ(denominator, 125u);
  EXPECT_EQ(ExifValue(exif, static_cast<uint32_t>(exifIfd), 34855), 400) << "ISO";
  // The entry held the offset 8 of the source TIFF, which in the new structure would point at
  // something unrelated.
  EXPECT_EQ(ExifValue(exif, static_cast<uint32_t>(exifIfd), 40965), -1) << "no pointer into the old file";
  // TIFF to PNG and JPEG: the structure travels as it is.
  EXPECT_EQ(Scan(EmbedInPng(Png({}), info.metadata)).metadata.exif, exif);
  // Byte for byte equality shows that the writer adds no header to the structure that the scan
  // would not take off again.
  EXPECT_EQ(Scan(EmbedInJpeg(Jpeg({}), info.metadata)).metadata.exif, exif);
}

// Builds the whole trailer behind the packet and expects the packet back without it, although the
// packet is not cut into sub-blocks.
TEST(GifMetadata, XmpIsReadUpToItsTrailer) {
  const std::string xmp = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";
  std::string trailer = "\x01";
  // A reader that takes the byte v for a length skips v bytes and lands on the last zero, wherever
  // in the run it came in: from 3 it passes 2, 1, 0. With the 1 before and the zero after, the
  // trailer has 1 + 256 + 1 = 258 bytes, which is kGifXmpTrailer.
  for (int v = 255; v >= 0; --v) trailer += static_cast<char>(v);
  trailer += '\0';
  // The screen has no palette here, so the frame brings its own, six bytes for two colours that
  // ScanGif must step over.
  const std::string gif = "GIF89a" + Le16(1) + Le16(1) + Z("\0\0\0", 3) + "\x21\xFF\x0bXMP DataXMP" + xmp + trailer +
                          Z("\x2C\0\0\0\0\1\0\1\0\x80\0\0\0\xff\xff\xff\x02\x02\x44\x01\0\x3B", 22);
  const ContainerInfo info = Scan(B(gif));
  ASSERT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  EXPECT_EQ(info.metadata.kinds, unsigned{kXmp});
  EXPECT_EQ(info.metadata.xmp, xmp);
}

TEST(RleBmp, TheCodesMustCoverEveryRowAndStayInsideTheImage) {
  // Repeats one row's codes and closes each with the end-of-line code 0, 0.
  const auto rows = [](int count, const std::string& row) {
    std::string codes;
    for (int i = 0; i < count; ++i) codes += row + Z("\0\0", 2);
    return codes;
  };
  // The code 0, 1 ends the bitmap. The cases leave it out where its absence is the point.
  const std::string eob = Z("\0\1", 2);
  // The codes come in pairs: a count and an index, or a zero followed by 0 for end of line, 1 for
  // end of bitmap, 2 for a jump right and up, or from 3 on the length of an absolute run padded to
  // an even size. Too few rows or codes make a file truncated; a code that leaves the image makes
  // it corrupt.
  const struct {
    const char* name;
    Bytes bmp;
    Soundness soundness;
  } cases[] = {
      {"RLE8, every row, end of line and bitmap", RleBmp(4, 3, 8, rows(3, Z("\x04\x07", 2)) + eob), Soundness::kWhole},
      {"RLE8, the last row ended by the bitmap's end", RleBmp(4, 2, 8, Z("\x04\x07\0\0\x04\x07", 6) + eob),
       Soundness::kWhole},
      {"RLE8, absolute run padded", RleBmp(3, 1, 8, Z("\0\x03\1\2\3\0", 6) + eob), Soundness::kWhole},
      {"RLE8, a jump over rows inside", RleBmp(4, 4, 8, Z("\0\2\0\3", 4) + Z("\x04\x01", 2) + Z("\0\0", 2) + eob),
       Soundness::kWhole},
      {"RLE4, odd absolute run padded", RleBmp(3, 1, 4, Z("\0\x03\x12\x30", 4) + eob), Soundness::kWhole},
      {"RLE4, absolute run of 5: 3 bytes and a pad", RleBmp(5, 1, 4, Z("\0\x05\x12\x34\x50\0", 6) + eob),
       Soundness::kWhole},
      {"RLE8, 10 of 400 rows", RleBmp(4, 400, 8, rows(10, Z("\x04\x07", 2)) + eob), Soundness::kTruncated},
      {"64 bytes claiming 16384 x 16384", RleBmp(16384, 16384, 8, Z("\x10\x07\0\0\x10\x07", 6) + eob),
       Soundness::kTruncated},
      {"no end of bitmap", RleBmp(4, 1, 8, Z("\x04\x07", 2)), Soundness::kTruncated},
      {"absolute run cut", RleBmp(8, 1, 8, Z("\0\x08\1\2\3", 5)), Soundness::kTruncated},
      {"a jump below the image", RleBmp(4, 3, 8, Z("\0\2\0\5", 4) + eob), Soundness::kCorrupt},
      {"a jump past the row's end", RleBmp(4, 3, 8, Z("\0\2\5\0", 4) + eob), Soundness::kCorrupt},
      {"a run past the row's end", RleBmp(4, 1, 8, Z("\x05\x07", 2) + eob), Soundness::kCorrupt},
      {"an absolute run past the row's end", RleBmp(2, 1, 8, Z("\0\x03\1\2\3\0", 6) + eob), Soundness::kCorrupt},
      {"pixels after the last row", RleBmp(2, 1, 8, rows(1, Z("\x02\x07", 2)) + Z("\x02\x07", 2) + eob),
       Soundness::kCorrupt},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.bmp);
    EXPECT_EQ(info.soundness, c.soundness) << c.name << ": " << info.problem;
    if (c.soundness == Soundness::kTruncated) EXPECT_EQ(info.problem, "the file is truncated") << c.name;
    // The message has to say that the codes left the image, so that a file corrupt for another
    // reason does not pass here.
    if (c.soundness == Soundness::kCorrupt) EXPECT_NE(info.problem.find("outside the image"), std::string::npos) << c.name;
  }
}

// The pixels an RLE bitmap's codes leave unset, as blocks of rows from the
// top (the codes' rows run from the bottom), then made transparent black.
TEST(RleBmp, PixelsTheCodesLeaveUnsetAreFoundAndCleared) {
  const std::string eob = Z("\0\1", 2);
  using Blocks = std::vector<std::vector<uint32_t>>;  // top, bottom, first, end
  const struct {
    const char* name;
    Bytes bmp;
    // Blocks are expected in the order the codes run, bottom row first. With one pixel set in the
    // lower row of a 4 × 2 image and three in the upper, that is row 1 from column 1, then row 0
    // from column 3.
    Blocks unset;
  } cases[] = {
      {"every pixel coded", RleBmp(4, 2, 8, Z("\x04\x07\0\0\x04\x07", 6) + eob), {}},
      {"rows ended early", RleBmp(4, 2, 8, Z("\x01\x07\0\0\x03\x07", 6) + eob), {{1, 2, 1, 4}, {0, 1, 3, 4}}},
      {"a jump within the row", RleBmp(4, 1, 8, Z("\x01\x07\0\2\2\0\x01\x07", 8) + eob), {{0, 1, 1, 3}}},
      {"a jump over a row", RleBmp(4, 3, 8, Z("\x02\x07\0\2\1\2\x01\x07", 8) + eob),
       {{2, 3, 2, 4}, {1, 2, 0, 4}, {0, 1, 0, 3}}},
      {"a jump past the last row", RleBmp(4, 2, 8, Z("\x04\x07\0\2\0\1", 6) + eob), {{0, 1, 0, 4}}},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.bmp);
    // A bitmap with unset pixels is still whole: jumps and rows ended early are legal codes.
    ASSERT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
    Blocks found;
    for (const PixelBlock& block : info.unsetPixels) found.push_back({block.top, block.bottom, block.first, block.end});
    EXPECT_EQ(found, c.unset) << c.name;
  }
  Image image;
  ResizeImage(&image, 4, 3);
  // A value other than zero, so that cleared pixels can be told from untouched ones.
  std::fill(image.bgr.begin(), image.bgr.end(), 0x77);
  // The first block takes rows 1 and 2 from column 2. The second ends at column 9 of a picture 4
  // wide and must stop at the row's end, or the next row's first pixels would be cleared too.
  ClearUnsetPixels({{1, 3, 2, 4}, {0, 1, 3, 9}}, &image);
  ASSERT_EQ(image.alpha.size(), 12u);
  const std::vector<uint8_t> alpha = {255, 255, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0};
  EXPECT_EQ(image.alpha, alpha);
  // Looks at the first colour byte of each pixel: zero where the alpha is zero, the old value
  // elsewhere.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(image.bgr[3 * i], alpha[i] ? 0x77 : 0) << i;
}

// The system's decoders look an index past the palette's end up in memory
// beyond it, and would write what lies there into the output.
TEST(BmpPalette, AnIndexPastThePaletteIsRefusedAndNamed) {
  const std::string eob = Z("\0\1", 2);
  // Covers plain rows of 8, 4, 2 and 1 bits and both RLE forms. Bits that belong to no pixel must
  // not be judged: 0x1F in a 1-bit row of three pixels reads 0, 0, 0, the rest being padding,
  // while 0x20 reads 0, 0, 1 and is refused with one colour.
  const struct {
    const char* name;
    Bytes bmp;
    // In the RLE4 cases the byte 0x1F alternates the pixels 1 and 15, so a run of one uses just
    // the 1 and a run of two reaches the 15. The absolute bytes 10 01 40 read 1, 0, 0, 1, 4, and
    // the fifth is past two colours.
    int index;  // the index named; -1 for a file that is whole
    int colours;
  } cases[] = {
      {"8 bits, one colour, index 200", PaletteBmp(4, 2, 8, 0, 1, Z("\0\0\0\0\0\0\xC8\0", 8)), 200, 1},
      {"8 bits, one colour, every index 0", PaletteBmp(4, 2, 8, 0, 1, std::string(8, '\0')), -1, 0},
      {"8 bits, no count (256 colours), index 255", PaletteBmp(4, 1, 8, 0, 0, std::string(4, '\xFF')), -1, 0},
      {"8 bits, a count above 256 is 256", PaletteBmp(4, 1, 8, 0, 300, std::string(4, '\xFF')), -1, 0},
      {"4 bits, 3 colours, the second pixel 3", PaletteBmp(2, 1, 4, 0, 3, Z("\x23\0\0\0", 4)), 3, 3},
      {"2 bits, 2 colours, the fourth pixel 2", PaletteBmp(4, 1, 2, 0, 2, Z("\x02\0\0\0", 4)), 2, 2},
      {"1 bit, one colour, the row's padding set", PaletteBmp(3, 1, 1, 0, 1, Z("\x1F\xFF\xFF\xFF", 4)), -1, 0},
      {"1 bit, one colour, the third pixel set", PaletteBmp(3, 1, 1, 0, 1, Z("\x20\0\0\0", 4)), 1, 1},
      {"RLE8, a run of index 16", RleBmp(4, 1, 8, Z("\x04\x10", 2) + eob), 16, 16},
      {"RLE8, an absolute index 20", RleBmp(3, 1, 8, Z("\0\x03\1\x14\3\0", 6) + eob), 20, 16},
      {"RLE4, 2 colours, a run of one keeps the low nibble unused",
       PaletteBmp(1, 1, 4, 2, 2, Z("\x01\x1F", 2) + eob), -1, 0},
      {"RLE4, 2 colours, a run of two uses it", PaletteBmp(2, 1, 4, 2, 2, Z("\x02\x1F", 2) + eob), 15, 2},
      {"RLE4, 2 colours, an absolute run's fifth pixel",
       PaletteBmp(5, 1, 4, 2, 2, Z("\0\x05\x10\x01\x40\0", 6) + eob), 4, 2},
  };
  for (const auto& c : cases) {
    const ContainerInfo info = Scan(c.bmp);
    if (c.index < 0) {
      EXPECT_EQ(info.soundness, Soundness::kWhole) << c.name << ": " << info.problem;
      continue;
    }
    EXPECT_EQ(info.soundness, Soundness::kCorrupt) << c.name;
    // The full text is compared, so the index and the number of colours in it must both be right.
    EXPECT_EQ(info.problem, "the file is corrupt (pixel index " + std::to_string(c.index) + " lies past the " +
                                std::to_string(c.colours) + "-colour palette)")
        << c.name;
  }
}

// A check that compared the wrapped product with the file's size would find that zero bytes are
// needed and let the file pass. Six bytes of pixels are really there.
TEST(UncompressedBmp, RowsTooManyForTheFileAreFoundWhateverTheProduct) {
  // 2^30 pixels of 64 bits: a row of 2^33 bytes; 2^31 rows: 2^64 bytes in
  // all, which wraps to nothing in 64 bits.
  std::string bmp = "BM" + Le32(60) + Le32(0) + Le32(54) + Le32(40) + Le32(1u << 30) + Le32(0x80000000u) + Le16(1) +
                    Le16(64) + Le32(0) + std::string(20, '\0') + "pixels";
  const ContainerInfo info = Scan(B(bmp));
  EXPECT_EQ(info.soundness, Soundness::kTruncated) << info.problem;
}

// The order of the words is fixed by the function, as the values are joined bits and carry no
// order of their own. The second call names its kinds in reverse to make that plain.
TEST(DescribeMetadataKinds, NamesEachKindInOneOrder) {
  EXPECT_EQ(DescribeMetadataKinds(kColourProfile | kIptc), "colour profile, IPTC");
  EXPECT_EQ(DescribeMetadataKinds(kOtherChunks | kColourInfo | kText), "text, PNG colour chunks, other PNG chunks");
}

// An ancillary chunk whose CRC is wrong is left out, as libpng leaves it
// out: its text, profile or EXIF never reaches the output, and a compressed
// one is not even inflated.
TEST(PngChunkRules, ChunksWithAWrongCrcAreLeftOut) {
  // One byte over the limit, so if the scan inflated this chunk the file would come back as
  // kTooLarge and not as whole.
  const std::string bomb = Deflate(std::string(kMaxInflatedMetadata + 1, 'x'));
  const Chunks chunks = {{"tEXt", Z("Title\0grid", 10)},
                         {"zTXt", Z("Bomb\0\0", 6) + bomb},
                         {"eXIf", Z("MM\0*\0\0\0\x08\0\0", 10)},
                         {"gAMA", Be32(45455)},
                         {"vpAg", "abc"}};
  // The same chunks with correct CRCs, without the oversized one, are all reported. This shows
  // that it is the CRC that makes them vanish below.
  const ContainerInfo whole = Scan(Png({chunks[0], chunks[2], chunks[3], chunks[4]}));
  EXPECT_EQ(whole.metadata.kinds, unsigned{kText | kExif | kColourInfo | kOtherChunks});
  Bytes broken = Png(chunks);
  // Each chunk's last CRC byte, found by walking the chunks after IHDR.
  for (size_t at = 33; at + 12 <= broken.size();) {
    const uint32_t length = uint32_t{broken[at]} << 24 | uint32_t{broken[at + 1]} << 16 | uint32_t{broken[at + 2]} << 8 | broken[at + 3];
    const std::string type(broken.begin() + static_cast<long>(at) + 4, broken.begin() + static_cast<long>(at) + 8);
    // The CRC follows the 8 bytes of length and type and the data, so its last byte lies 3 further
    // on; flipping one bit is enough to make it wrong. IDAT and IEND stay intact, so that the
    // picture itself remains sound.
    if (type != "IDAT" && type != "IEND") broken[at + 8 + length + 3] ^= 1;
    at += 12 + static_cast<size_t>(length);
  }
  const ContainerInfo info = Scan(broken);
  EXPECT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  // None of the five leaves a trace in `kinds`, and the file is still whole.
  EXPECT_EQ(info.metadata.kinds, 0u);
  EXPECT_TRUE(info.metadata.pngText.empty());
  EXPECT_TRUE(info.metadata.pngChunks.empty());
  EXPECT_TRUE(info.metadata.exif.empty());
}

}  // namespace
