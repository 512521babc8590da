// The host's PNG reader against ImageMagick's decoder, on files the tests
// make of every colour type, depth and interlacing (tests/support/
// png_fixture.h) and on the real pictures in docs/; its rounding of 16-bit
// samples; and the files it refuses: palette indices past the palette,
// wrong CRCs on critical chunks, broken image data.
#include "host/images/png_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "tests/support/image_bgra.h"
#include "tests/support/png_fixture.h"
#include "tests/support/test_bytes.h"

namespace {

using png_fixture::Picture;

// Scans the container before decoding, because ReadPng takes the resolution and frame count from
// decoded->container. Only pointers into `png` are handed on, so the string must outlive the call.
// The default limit is 2^28 pixels, far above any picture made here.
bool Read(const std::string& png, DecodedImage* decoded, std::string* why, uint64_t maxPixels = uint64_t{1} << 28) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(png.data());
  decoded->container = ScanContainer(data, png.size());
  return ReadPng({data, png.size(), maxPixels, StageProgress()}, decoded, why);
}

// Swaps bytes 0 and 2 of each four-byte pixel, blue with red, so the result lines up with
// ImageMagick's RGBA output. The alpha at byte 3 stays where it is.
std::vector<uint8_t> RgbaOf(const Image& image) {
  std::vector<uint8_t> rgba = BgraOf(image);
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

// ImageMagick's reading of the file, as 8-bit RGBA, its samples made 8-bit
// by the writer's rounding (`-set depth 8`; this ImageMagick's `-depth 8`
// quantises first, rounding down); empty when it could not read it.
std::vector<uint8_t> ImageMagickRgba(const std::string& png) {
  // The counter separates calls within one process and the process id separates test processes
  // running side by side, so no two write the same temporary file.
  static int count = 0;
  const std::string path = testing::TempDir() + "png_reader_test_" + std::to_string(getpid()) + "_" +
                           std::to_string(count++) + ".png";
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // flushed and closed before convert opens it.
  std::ofstream(path, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
  const std::string command = "convert 'PNG:" + path + "' -set depth 8 RGBA:- 2>/dev/null";
  std::vector<uint8_t> out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + got);
    // A failed convert may already have written some pixels. Dropping them turns a partial reading
    // into an empty one, which the callers' comparisons catch.
    if (pclose(pipe) != 0) out.clear();
  }
  std::remove(path.c_str());
  return out;
}

// MakePicture writes the same colour key for kKey and kKeyWithWrongCrc; the test spoils the CRC
// later, on the encoded file. Keys go with colour types 0 and 2, palette alphas with type 3.
enum class Trns { kNone, kKey, kPaletteAlphas, kKeyWithWrongCrc };

// The cases are brace-initialised by position, so reordering these fields would change their
// meaning. The last two may be left out.
struct Case {
  int colourType;
  int depth;
  bool interlaced;
  uint32_t width;
  uint32_t height;
  Trns trns = Trns::kNone;
  size_t idatBytes = 0;
};

std::string Name(const Case& c) {
  std::string name = "colour type " + std::to_string(c.colourType) + ", " + std::to_string(c.depth) + "-bit, " +
                     std::to_string(c.width) + " x " + std::to_string(c.height);
  if (c.interlaced) name += ", Adam7";
  if (c.trns == Trns::kKey) name += ", tRNS colour key";
  if (c.trns == Trns::kPaletteAlphas) name += ", tRNS alphas";
  if (c.trns == Trns::kKeyWithWrongCrc) name += ", tRNS with a wrong CRC";
  if (c.idatBytes) name += ", IDAT chunks of " + std::to_string(c.idatBytes) + " bytes";
  return name;
}

// Random samples (a palette of 11 entries), with a tRNS chunk that some
// pixels match.
Picture MakePicture(const Case& c, uint32_t seed) {
  // The generator is seeded by the caller, so a failing case makes the same picture again on the
  // next run.
  std::mt19937 random(seed);
  Picture p;
  p.width = c.width;
  p.height = c.height;
  p.colourType = c.colourType;
  p.depth = c.depth;
  p.interlaced = c.interlaced;
  p.idatBytes = c.idatBytes;
  const int channels = png_fixture::Channels(c.colourType);
  // A palette cannot have more entries than its depth can index: depth 1 gives 2, depth 2 gives 4,
  // and depths 4 and 8 give 11.
  const uint32_t entries = std::min(11u, 1u << c.depth);
  // Palette samples stop at the last entry, since a larger index would make the reader refuse the
  // file. Other types use the whole range of their depth, up to 65535 at 16 bits.
  const uint32_t top = c.colourType == 3 ? entries - 1 : (1u << c.depth) - 1;
  std::uniform_int_distribution<uint32_t> sample(0, top);
  p.samples.resize(static_cast<size_t>(c.width) * c.height * channels);
  for (uint16_t& s : p.samples) s = static_cast<uint16_t>(sample(random));
  if (c.colourType == 3) {
    for (uint32_t i = 0; i < 3 * entries; ++i) p.palette += static_cast<char>(random());
  }
  if (c.trns == Trns::kPaletteAlphas) {
    // Only the first half of the entries get an alpha, 5 of 11 for example. PNG takes the entries
    // that tRNS does not cover as opaque, so both kinds occur in one picture.
    for (uint32_t i = 0; i < entries / 2; ++i) p.trns += static_cast<char>(random());
  } else if (c.trns != Trns::kNone) {
    // Every fifth pixel takes the first pixel's colour, which is the key.
    for (size_t pixel = 5; pixel < p.samples.size() / channels; pixel += 5) {
      for (int k = 0; k < channels; ++k) p.samples[pixel * channels + k] = p.samples[k];
    }
    // PNG stores each key sample in two bytes whatever the depth, so a grey key takes 2 bytes and
    // an RGB key 6.
    for (int k = 0; k < channels; ++k) p.trns += test_bytes::Be16(p.samples[k]);
  }
  return p;
}

std::vector<Case> ComparedCases() {
  std::vector<Case> cases;
  // The depths PNG allows for each colour type, 15 pairs, each tried with and without Adam7. A
  // width of 13 does not fill whole bytes at depths 1, 2 and 4 (13, 26 and 52 bits), so the
  // padding at the end of a row is tested too.
  const std::vector<std::pair<int, std::vector<int>>> depths = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& [type, list] : depths) {
    for (const int depth : list) {
      for (const bool interlaced : {false, true}) cases.push_back({type, depth, interlaced, 13, 11});
    }
  }
  cases.push_back({0, 4, false, 13, 11, Trns::kKey});
  cases.push_back({0, 16, true, 13, 11, Trns::kKey});
  cases.push_back({2, 8, false, 13, 11, Trns::kKey});
  cases.push_back({2, 16, true, 13, 11, Trns::kKey});
  cases.push_back({3, 4, false, 13, 11, Trns::kPaletteAlphas});
  cases.push_back({3, 8, true, 13, 11, Trns::kPaletteAlphas});
  cases.push_back({2, 8, false, 13, 11, Trns::kKeyWithWrongCrc});
  // Passes with no pixels, and pictures narrower than a byte of samples.
  cases.push_back({2, 8, true, 1, 1});
  cases.push_back({0, 1, true, 3, 2});
  cases.push_back({3, 2, true, 5, 9, Trns::kPaletteAlphas});
  // Every 16-bit value once.
  cases.push_back({0, 16, false, 256, 256});
  cases.push_back({6, 8, false, 97, 61, Trns::kNone, 100});
  // 8-bit RGB, inflated at once: one IDAT, and many joined.
  cases.push_back({2, 8, false, 61, 37});
  cases.push_back({2, 8, false, 61, 37, Trns::kNone, 200});
  return cases;
}

TEST(PngReader, DecodesEveryKindAsImageMagickDoes) {
  uint32_t seed = 1;
  for (const Case& c : ComparedCases()) {
    SCOPED_TRACE(Name(c));
    Picture picture = MakePicture(c, seed++);
    // Only the 256 × 256 grey case matches. It has exactly 65536 samples of one channel, so each
    // possible value replaces one random sample.
    if (c.width == 256 && c.depth == 16) {
      for (uint32_t v = 0; v < 65536; ++v) picture.samples[v] = static_cast<uint16_t>(v);
    }
    std::string png = png_fixture::Encode(picture);
    if (c.trns == Trns::kKeyWithWrongCrc) png = png_fixture::WithWrongCrc(png, "tRNS");
    const std::vector<uint8_t> want = ImageMagickRgba(png);
    // Must stay an ASSERT: the loops below index `want` by the size of `got`, and an empty reading
    // would be overrun.
    ASSERT_EQ(want.size(), 4u * c.width * c.height) << "ImageMagick's convert did not read the file";
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Read(png, &decoded, &why)) << why;
    ASSERT_EQ(decoded.image.width, static_cast<int32_t>(c.width));
    ASSERT_EQ(decoded.image.height, static_cast<int32_t>(c.height));
    const std::vector<uint8_t> got = RgbaOf(decoded.image);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // The count goes up only on a mismatch, and the test for zero keeps the first position.
      // Offset 10, for example, is reported as pixel 2, byte 2, its blue.
      if (got[i] != want[i] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 4 << " byte " << first % 4 << ": "
                          << int(got[first]) << " against " << int(want[first]);
    bool transparent = false;
    // The expectation comes from ImageMagick's alpha bytes, not from the file's kind: an RGBA
    // picture that happens to be opaque must have no alpha plane either.
    for (size_t i = 3; i < want.size(); i += 4) transparent = transparent || want[i] != 255;
    EXPECT_EQ(!decoded.image.alpha.empty(), transparent) << "an alpha plane only where a pixel is not opaque";
  }
}

TEST(PngReader, RealPicturesAsImageMagickDecodesThem) {
  std::string root = __FILE__;
  // Cutting this file's own relative path off __FILE__ leaves the source root with its slash, or
  // an empty string when the compiler was given the relative path. The literal must follow if the
  // file moves.
  root.resize(root.size() - std::string("host/images/png_reader_test.cpp").size());
  for (const char* name : {"docs/picker.png", "docs/settings.png"}) {
    SCOPED_TRACE(name);
    std::ifstream file(root + name, std::ios::binary);
    ASSERT_TRUE(file) << root + name;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Read(png, &decoded, &why)) << why;
    EXPECT_EQ(RgbaOf(decoded.image), ImageMagickRgba(png));
  }
}

// (v × 255 + 32767) / 65535, where taking the high byte gives another value
// for some of them.
TEST(PngReader, Rounds16BitSamples) {
  // 0x0081 is 129, and (129 × 255 + 32767) / 65535 = 65662 / 65535 gives 1, where the high byte is
  // 0. 0x0080 gives 65407 / 65535, so 0. 0xFF00 gives 254, where the high byte is 255.
  const std::vector<std::pair<uint16_t, uint8_t>> table = {
      {0x0000, 0}, {0x0080, 0}, {0x0081, 1}, {0x10FF, 17}, {0x80FF, 128},
      {0x8080, 128}, {0xFE80, 254}, {0xFF00, 254}, {0xFF80, 255}, {0xFFFF, 255}};
  Picture p;
  p.width = static_cast<uint32_t>(table.size());
  p.height = 1;
  p.colourType = 2;
  p.depth = 16;
  // All three channels get the same value, so the check below can read any byte of the pixel
  // without regard to BGR order.
  for (const auto& entry : table) p.samples.insert(p.samples.end(), {entry.first, entry.first, entry.first});
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Read(png_fixture::Encode(p), &decoded, &why)) << why;
  for (size_t x = 0; x < table.size(); ++x) {
    EXPECT_EQ(decoded.image.bgr[3 * x], table[x].second) << std::hex << table[x].first;
    EXPECT_EQ(Round16To8(table[x].first), table[x].second);
  }
}

// A 64 × 64 picture with a one-entry palette whose every index is 128 to
// 255: PNG calls an index past the palette an error.
TEST(PngReader, RefusesPaletteIndicesPastThePalette) {
  Picture p;
  p.width = p.height = 64;
  p.colourType = 3;
  p.depth = 8;
  p.palette = std::string("\x20\x40\x60", 3);
  // The indices run from 128 to 255 and start again, so pixel 0 already breaks the rule and the
  // message must name it with index 128.
  for (uint32_t i = 0; i < 64 * 64; ++i) p.samples.push_back(static_cast<uint16_t>(128 + i % 128));
  const std::string png = png_fixture::Encode(p);
  std::string first;
  // Each run starts from a fresh DecodedImage, and the refusal must be worded the same both times
  // and leave no pixels behind.
  for (int run = 0; run < 2; ++run) {
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(Read(png, &decoded, &why));
    EXPECT_EQ(why, "the file is corrupt (pixel 0, 0 has palette index 128, past the end of its 1-entry palette)");
    EXPECT_TRUE(decoded.image.bgr.empty());
    if (run == 0) first = why;
    EXPECT_EQ(why, first) << "two runs differ";
  }
  // An index within a short palette is fine.
  p.samples.assign(64 * 64, 0);
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Read(png_fixture::Encode(p), &decoded, &why)) << why;
  // Rows are BGR, so the first byte is the palette entry's blue, its third byte.
  EXPECT_EQ(decoded.image.bgr[0], 0x60);
}

// On a palette picture (decoded by libspng row by row) and an 8-bit RGB one
// (inflated at once).
TEST(PngReader, RefusesBrokenCriticalChunksAndLeavesOutBrokenAncillaryOnes) {
  for (const Case& c : {Case{3, 8, false, 40, 30, Trns::kPaletteAlphas, 300}, Case{2, 8, false, 40, 30, Trns::kNone, 300}}) {
  SCOPED_TRACE(Name(c));
  const std::string png = png_fixture::Encode(MakePicture(c, 7));
  ASSERT_NE(png_fixture::FindChunk(png, "IDAT", 2), std::string::npos) << "the image data in several chunks";
  // Counts up while a further IDAT exists and so returns the zero-based index of the last one:
  // with three chunks, 2.
  const size_t lastIdat = [&] {
    int n = 0;
    while (png_fixture::FindChunk(png, "IDAT", n + 1) != std::string::npos) ++n;
    return n;
  }();
  std::string cut = png;  // the zlib stream's Adler-32 wrong, the chunk's CRC made right again
  {
    const size_t at = png_fixture::FindChunk(png, "IDAT", static_cast<int>(lastIdat));
    // The position found is that of the chunk's big-endian length. The casts to uint8_t keep bytes
    // above 127 from being sign-extended into the sum.
    const uint32_t length = static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
    std::string data = png.substr(at + 8, length);
    // A zlib stream ends with its Adler-32, so the last byte of the last IDAT belongs to the
    // checksum. Flipping one bit leaves the compressed pixels intact.
    data.back() ^= 1;
    cut = png.substr(0, at) + test_bytes::PngChunk("IDAT", data) + png.substr(at + 12 + length);
  }
  // The capital first letter marks a chunk as critical in PNG, so a decoder that does not know the
  // type may not skip it.
  const std::string unknownCritical =
      png.substr(0, png_fixture::FindChunk(png, "IDAT")) + test_bytes::PngChunk("QRLX", "x") +
      png.substr(png_fixture::FindChunk(png, "IDAT"));
  struct Refused {
    const char* name;
    std::string png;
    const char* why;
  };
  // The RGB picture has no PLTE to spoil, so there the fourth row breaks IEND instead. A null
  // `why` means that only the start of the message is checked.
  const Refused refused[] = {
      {"the first IDAT's CRC", png_fixture::WithWrongCrc(png, "IDAT", 0),
       "the file is corrupt (the CRC of its IDAT chunk is wrong)"},
      {"the last IDAT's CRC", png_fixture::WithWrongCrc(png, "IDAT", static_cast<int>(lastIdat)),
       "the file is corrupt (the CRC of its IDAT chunk is wrong)"},
      {"IHDR's CRC", png_fixture::WithWrongCrc(png, "IHDR"), "the file is corrupt (the CRC of its IHDR chunk is wrong)"},
      {"PLTE's CRC", c.colourType == 3 ? png_fixture::WithWrongCrc(png, "PLTE") : png_fixture::WithWrongCrc(png, "IEND"),
       c.colourType == 3 ? "the file is corrupt (the CRC of its PLTE chunk is wrong)"
                         : "the file is corrupt (the CRC of its IEND chunk is wrong)"},
      {"the image data's Adler-32", cut, nullptr},
      {"an unknown critical chunk", unknownCritical, nullptr},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(Read(r.png, &decoded, &why));
    if (r.why) {
      EXPECT_EQ(why, r.why);
    } else {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(why.rfind("the file is corrupt (", 0), 0u) << why;
    }
  }
  // tRNS with a wrong CRC: the file is read, opaque; a text chunk's likewise.
  DecodedImage decoded;
  std::string why;
  if (c.trns != Trns::kNone) {
    ASSERT_TRUE(Read(png_fixture::WithWrongCrc(png, "tRNS"), &decoded, &why)) << why;
    EXPECT_TRUE(decoded.image.alpha.empty());
  }
  const size_t idat = png_fixture::FindChunk(png, "IDAT");
  // The explicit length keeps the zero byte between keyword and text: 7 + 1 + 2 = 10. Without it
  // the string would end at "Comment".
  std::string text = png.substr(0, idat) + test_bytes::PngChunk("tEXt", std::string("Comment\0hi", 10)) + png.substr(idat);
  ASSERT_TRUE(Read(png_fixture::WithWrongCrc(text, "tEXt"), &decoded, &why)) << why;
  // The tRNS chunk is intact in this file, so the palette picture must have its alpha plane again,
  // although the same `decoded` held none after the read before.
  EXPECT_EQ(decoded.image.alpha.empty(), c.trns == Trns::kNone);
  }
}

TEST(PngReader, RefusesImageDataThatEndsEarlyAndSizesBeyondTheLimit) {
  Picture p = MakePicture({2, 8, false, 20, 20}, 3);
  Picture shorter = p;
  shorter.height = 10;  // the rows of a 20 × 10 picture under a header of 20 × 20
  std::string png = png_fixture::Encode(shorter);
  const std::string full = png_fixture::Encode(p);
  // The first 33 bytes are the signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4). The joined
  // file has correct CRCs and a complete zlib stream, but 10 rows of 61 bytes, 610, where the
  // header calls for 1220.
  png = full.substr(0, 33) + png.substr(33);
  DecodedImage decoded;
  std::string why;
  EXPECT_FALSE(Read(png, &decoded, &why));
  EXPECT_EQ(why.rfind("the file is corrupt (", 0), 0u) << why;
  // One pixel below the picture's 400, so the limit is tested right at its edge.
  EXPECT_FALSE(Read(full, &decoded, &why, 399));
  EXPECT_EQ(why, "it is 20 × 20 pixels (400), more than --max-pixels allows (399)");
  // Seven bytes, one short of the PNG signature, so the scan and the reader must both cope with
  // input that ends inside it.
  EXPECT_FALSE(Read("\x89PNG\r\n\x1a", &decoded, &why));
  EXPECT_EQ(why, "the file is corrupt (no PNG signature)");
}

TEST(PngReader, TakesResolutionAndFramesFromTheScan) {
  Picture p = MakePicture({2, 8, false, 4, 4}, 5);
  std::string png = png_fixture::Encode(p);
  const size_t idat = png_fixture::FindChunk(png, "IDAT");
  // The chunk goes before the image data, where PNG requires pHYs. Its last byte, 1, gives the
  // unit as the metre, and 3780 pixels per metre is about 96 per inch.
  png = png.substr(0, idat) + test_bytes::PngChunk("pHYs", test_bytes::Be32(3780) + test_bytes::Be32(3780) + "\x01") +
        png.substr(idat);
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Read(png, &decoded, &why)) << why;
  EXPECT_EQ(decoded.resolution.unit, Resolution::Unit::kPerMetre);
  EXPECT_EQ(decoded.resolution.x, 3780);
  EXPECT_EQ(decoded.frames, 1u);
}

}  // namespace
