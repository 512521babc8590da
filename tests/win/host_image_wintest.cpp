// qrlhost's image files: alpha kept exactly, every output format, metadata
// kept or warned about, the size limit, and files cut short or broken.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "tests/support/test_bytes.h"

namespace {

// Counts line ends, so a last line without its newline is not counted.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Opaque colours with every alpha from 0 to 255 across the picture, and
// colour left in the fully transparent pixels.
uint32_t Translucent(int x, int y) {
  // Alpha wraps every 16 pixels along a row: x = 8 gives 128 and x = 16 gives 0 again on the top
  // row. Clear, partly clear and opaque pixels thus lie close together.
  const uint32_t alpha = static_cast<uint32_t>((x * 16 + y * 5) % 256);
  // The channels are not masked, so the picture's size must keep them within a byte: x * 7 fits up
  // to x = 36, and at 37 it would carry into green. The tests ask for 34 x 20.
  return alpha << 24 | static_cast<uint32_t>(200 - x) << 16 | static_cast<uint32_t>(10 + y * 3) << 8 |
         static_cast<uint32_t>(x * 7);
}

// As above, nothing is masked: x * 5 fits up to x = 51 and y * 7 up to y = 36. The largest picture
// made from it is 48 x 32.
uint32_t Opaque(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 7) << 8 | 90u; }

TEST(HostAlpha, IsKeptExactlyAndOnlyTheColourChannelsAreFiltered) {
  HostTestFolder folder;
  // A palette PNG whose entry 1 is fully transparent and entry 2 half, and a
  // grey-and-alpha PNG: both made byte by byte, as the encoder here makes neither.
  std::vector<std::vector<uint8_t>> indices(20, std::vector<uint8_t>(34));
  // Two bytes a pixel, grey first and then alpha, as PNG lays out colour type 4.
  std::vector<std::vector<uint8_t>> greyAlpha(20, std::vector<uint8_t>(2 * 34));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 34; ++x) {
      // The remainder keeps the index at 0, 1 or 2, the three entries that the palette and its
      // transparency list below have.
      indices[y][x] = static_cast<uint8_t>((x / 4 + y / 3) % 3);
      greyAlpha[y][2 * x] = static_cast<uint8_t>(x * 7);
      greyAlpha[y][2 * x + 1] = static_cast<uint8_t>((x * 9 + y * 11) % 256);
    }
  }
  const std::string palette("\xF0\x20\x20\x20\x80\xF0\x10\x10\x10", 9);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const wchar_t* output;
  } cases[] = {
      {"RGBA PNG", EncodePicture(MakePicture(34, 20, Translucent), ImageKind::kPng, true), L"out.png"},
      {"RGBA PNG into TIFF", EncodePicture(MakePicture(34, 20, Translucent), ImageKind::kPng, true), L"out.tif"},
      {"palette PNG with transparent entries",
       HandmadePng(34, 20, 3, 8, indices, {{"PLTE", palette}, {"tRNS", std::string("\xFF\x00\x80", 3)}}), L"out.png"},
      {"grey and alpha PNG", HandmadePng(34, 20, 4, 8, greyAlpha, {}), L"out.png"},
  };
  // The cases share in.png and mostly out.png. The input is simply overwritten, but the old output
  // is deleted before the run, which goes without -y.
  for (const auto& c : cases) {
    const std::wstring in = folder / L"in.png";
    const std::wstring out = folder / c.output;
    ASSERT_TRUE(WriteBytes(in, c.bytes)) << c.name;
    DeleteFileW(out.c_str());
    const HostRun run = RunHost({L"apply", in, L"-o", out, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    // The expected pixels come from decoding the input file and not from the generator, so one
    // check serves the RGBA, palette and grey pictures alike.
    const Picture input = ReadPicture(in);
    ASSERT_TRUE(input.ok) << c.name;
    int clear = 0, partial = 0;
    for (size_t i = 3; i < input.bgra.size(); i += 4) {
      clear += input.bgra[i] == 0;
      partial += input.bgra[i] > 0 && input.bgra[i] < 255;
    }
    // Guards the test itself: with an input that decoded as fully opaque, the comparison of alpha
    // would pass without having shown anything.
    ASSERT_TRUE(clear > 0 && partial > 0) << c.name << ": the input must have clear and partly clear pixels";
    ExpectGridKeepingAlpha(input, ReadPicture(out), c.name);
  }
}

// The input has clear, partly clear and opaque pixels. The PNG run names a background, the JPEG
// run does not and must still succeed, with a word about the flag.
TEST(HostAlpha, BackgroundCompositesBeforeFilteringAndJpegSaysWhatItDid) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(34, 20, Translucent), ImageKind::kPng, true)));
  const std::wstring out = folder / L"out.png";
  const HostRun run = RunHost({L"apply", in, L"-o", out, L"--background", L"#FF0000", L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const Picture picture = ReadPicture(out);
  ASSERT_TRUE(picture.ok);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t was = Translucent(x, y);
      const uint8_t* p = picture.At(x, y);
      ASSERT_EQ(p[3], 255) << "(" << x << ", " << y << ") is opaque";
      // The grid is asked first, as a line is drawn over the finished background: it must be pure
      // black even where the input was clear. No grid flags were passed, so the default settings
      // apply.
      if (IsGridPixel(x, y, kDefaultSettings)) {
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "(" << x << ", " << y << ") is a line";
      } else if (was >> 24 == 0) {
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 255) << "(" << x << ", " << y << ") is the background";
      } else if (was >> 24 == 255) {
        ASSERT_EQ(p[1], static_cast<uint8_t>(was >> 8)) << "(" << x << ", " << y << ") keeps its colour";
      }
    }
  }

  const std::wstring jpeg = folder / L"out.jpg";
  const HostRun flattened = RunHost({L"apply", in, L"-o", jpeg, L"--dir", folder.path()});
  ASSERT_EQ(flattened.exitCode, 0u) << flattened.err;
  EXPECT_NE(flattened.err.find("--background"), std::string::npos) << flattened.err;
  EXPECT_TRUE(DecodesAs(jpeg, ImageKind::kJpeg));
}

TEST(HostFormats, EachOutputFormatIsWrittenAndReadsBack) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.bmp";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(36, 18, Opaque), ImageKind::kBmp, false)));
  // The last two rows pit --format against the name: out.data has no picture extension, and
  // out.png.jpg must come out as a BMP. Upper case in an extension and both spellings of a flag,
  // with a space and with an equals sign, are covered too.
  const struct {
    const wchar_t* output;
    std::vector<std::wstring> flags;
    ImageKind kind;
    double tolerance;  // lossy formats: how far a pixel may stray on average
  } cases[] = {
      {L"out.png", {}, ImageKind::kPng, 0},        {L"out.bmp", {}, ImageKind::kBmp, 0},
      {L"out.TIF", {}, ImageKind::kTiff, 0},       {L"out.tiff", {}, ImageKind::kTiff, 0},
      {L"out.jpg", {L"--quality", L"100"}, ImageKind::kJpeg, 8}, {L"out.jpeg", {}, ImageKind::kJpeg, 8},
      {L"out.gif", {}, ImageKind::kGif, 8},        {L"out.data", {L"--format", L"png"}, ImageKind::kPng, 0},
      {L"out.png.jpg", {L"--format=bmp"}, ImageKind::kBmp, 0},
  };
  // The same generator made the BMP, which stores these colours without loss, so this serves as
  // the expected picture without another decode.
  const Picture input = MakePicture(36, 18, Opaque);
  for (const auto& c : cases) {
    const std::wstring out = folder / c.output;
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path()};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    const HostRun run = RunHost(arguments);
    const std::string name = Utf8(c.output);
    ASSERT_EQ(run.exitCode, 0u) << name << ": " << run.err;
    EXPECT_TRUE(DecodesAs(out, c.kind)) << name;
    const Picture picture = ReadPicture(out);
    ASSERT_TRUE(picture.ok) << name;
    ASSERT_EQ(picture.width, 36) << name;
    ASSERT_EQ(picture.height, 18) << name;
    int worst = 0;
    double total = 0;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 36; ++x) {
        const uint8_t* want = input.At(x, y);
        for (int ch = 0; ch < 3; ++ch) {
          // The expected value is what the filter should have produced, black on a line and the
          // input's channel elsewhere, so a format's loss is measured on its own.
          const int expected = IsGridPixel(x, y, kDefaultSettings) ? 0 : want[ch];
          const int off = std::abs(picture.At(x, y)[ch] - expected);
          worst = std::max(worst, off);
          total += off;
        }
      }
    }
    // A tolerance of 0 stands for a lossless format, judged by its worst channel. The others are
    // judged by the mean over 36 x 18 x 3 = 1944 channel values, since a single pixel may stray
    // far at a sharp line. The GIF is among them because the input has 648 colours before the
    // lines are drawn.
    if (c.tolerance == 0) {
      EXPECT_EQ(worst, 0) << name << ": a lossless format must hold the pixels exactly";
    } else {
      EXPECT_LE(total / (36 * 18 * 3), c.tolerance) << name;
    }
  }
}

// A minimal ICC profile: header (with the D50 illuminant and 'acsp') and an
// empty tag table; enough for PNG readers to accept it.
std::string IccProfile() {
  // 132 bytes are the 128-byte header and a 4-byte tag count, which stays zero from the fill.
  std::string profile(132, '\0');
  // The size field is big-endian and 132 fits its last byte, so the three bytes before it stay
  // zero. It must follow the string's length if that changes.
  profile[3] = static_cast<char>(132);
  // The copies name their byte counts because the data holds zero bytes, at which a string
  // function would stop.
  memcpy(&profile[8], "\x02\x10\0\0", 4);
  memcpy(&profile[12], "mntrRGB XYZ ", 12);
  memcpy(&profile[36], "acsp", 4);
  memcpy(&profile[68], "\x00\x00\xF6\xD6\x00\x01\x00\x00\x00\x00\xD3\x2D", 12);
  return profile;
}

// The metadata is planted as byte strings that can be searched for in the output. One PNG and one
// JPEG carry a profile, EXIF, XMP and a text, and each case then lists what must survive and what
// the warning must name.
TEST(HostMetadata, IsKeptWhereTheFormatHasRoomAndOtherwiseWarnedAbout) {
  HostTestFolder folder;
  // The explicit length keeps the zero bytes; built from the bare literal, the string would end
  // after MM. It is the smallest EXIF block, a big-endian TIFF header followed by a directory of
  // no entries.
  const std::string exif("MM\0*\0\0\0\x08\0\0", 10);
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><wzq-marker/></x:xmpmeta>";
  std::vector<std::vector<uint8_t>> rows(12, std::vector<uint8_t>(3 * 20, 0x80));
  const std::vector<uint8_t> png =
      HandmadePng(20, 12, 2, 8, rows,
                  {{"iCCP", std::string("sRGB-like\0\0", 11) + test_bytes::StoredZlib(IccProfile())},
                   {"tEXt", std::string("Title\0Grid test", 15)},
                   {"eXIf", exif},
                   {"iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp}});
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, png));
  // A JPEG with EXIF, XMP and a comment spliced in after its start.
  std::vector<uint8_t> jpeg = EncodePicture(MakePicture(20, 12, Opaque), ImageKind::kJpeg, false);
  ASSERT_GT(jpeg.size(), 2u);
  // A JPEG segment's length counts its own two bytes but not the marker: the 11 bytes of the
  // comment give 13.
  auto segment = [](uint8_t marker, const std::string& body) {
    // The braces matter: they make a string of these two characters, where round brackets would
    // mean a count and a fill character.
    return std::string{'\xFF', static_cast<char>(marker)} + test_bytes::Be16(static_cast<uint32_t>(body.size() + 2)) + body;
  };
  const std::string spliced = segment(0xE1, std::string("Exif\0\0", 6) + exif) +
                              segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + xmp) +
                              segment(0xE2, std::string("ICC_PROFILE\0\1\1", 14) + IccProfile()) +
                              segment(0xFE, "wzq comment");
  // The first two bytes are the start-of-image marker, which has to stay in front; the assertion
  // above makes sure they exist before the iterator moves past them.
  jpeg.insert(jpeg.begin() + 2, spliced.begin(), spliced.end());
  const std::wstring inJpeg = folder / L"in.jpg";
  ASSERT_TRUE(WriteBytes(inJpeg, jpeg));

  // The search looks at raw bytes, so a kept piece must be something the format stores
  // uncompressed. That is why a profile in a PNG is looked for by its chunk name and not by its
  // contents. The outputs have different names, so no run meets an earlier file.
  const struct {
    const char* name;
    std::wstring input;
    const wchar_t* output;
    std::vector<std::string> kept;   // byte strings the output must hold
    std::vector<std::string> warned; // what the one warning line must name
  } cases[] = {
      {"PNG to PNG", in, L"a.png", {"iCCP", "Grid test", "eXIf", "wzq-marker"}, {}},
      {"PNG to JPEG", in, L"b.jpg", {"Exif", "wzq-marker"}, {"text"}},
      {"JPEG to JPEG", inJpeg, L"c.jpg", {"ICC_PROFILE", "Exif", "wzq-marker", "wzq comment"}, {}},
      {"JPEG to PNG", inJpeg, L"d.png", {"iCCP", "eXIf", "wzq-marker", "wzq comment"}, {}},
      {"PNG to BMP", in, L"e.bmp", {}, {"colour profile", "EXIF", "XMP", "text"}},
      {"PNG to GIF", in, L"f.gif", {}, {"colour profile", "EXIF", "XMP", "text"}},
  };
  for (const auto& c : cases) {
    const std::wstring out = folder / c.output;
    const HostRun run = RunHost({L"apply", c.input, L"-o", out, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(out, &bytes)) << c.name;
    for (const std::string& piece : c.kept) EXPECT_TRUE(Contains(bytes, piece)) << c.name << ": " << piece << " lost";
    // Finds the first warning only. With nothing expected there must be none at all; otherwise the
    // kinds must stand together on that one line.
    const size_t warning = run.err.find("warning: ");
    if (c.warned.empty()) {
      EXPECT_EQ(warning, std::string::npos) << c.name << ": " << run.err;
    } else {
      ASSERT_NE(warning, std::string::npos) << c.name << ": " << run.err;
      // Cuts out the text up to the line's end. Without a newline the count becomes huge and
      // substr stops at the end of the string.
      const std::string line = run.err.substr(warning, run.err.find('\n', warning) - warning);
      for (const std::string& kind : c.warned) EXPECT_NE(line.find(kind), std::string::npos) << c.name << ": " << line;
    }
    EXPECT_TRUE(DecodesAs(out, ImageKind::kPng) || DecodesAs(out, ImageKind::kJpeg) || DecodesAs(out, ImageKind::kBmp) ||
                DecodesAs(out, ImageKind::kGif))
        << c.name << ": the output must stay readable";
  }
  // The profile of a PNG crosses into a JPEG where the system's decoder
  // hands it over, and is warned about where it does not.
  {
    const HostRun run = RunHost({L"apply", in, L"-o", folder / L"g.jpg", L"--dir", folder.path()});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(folder / L"g.jpg", &bytes));
    // Either outcome passes, the profile in the file or its loss named; what fails is a profile
    // that is gone without a word.
    EXPECT_TRUE(Contains(bytes, "ICC_PROFILE") || run.err.find("colour profile") != std::string::npos) << run.err;
  }
  // The TIFF encoder writes the profile itself on Windows; under Wine it
  // cannot, and the warning says so. Either way nothing is lost silently.
  {
    const HostRun run = RunHost({L"apply", inJpeg, L"-o", folder / L"h.tif", L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("EXIF"), std::string::npos) << run.err;
    // Counts the lines before the closing report of the written file. Should that report be
    // absent, find gives npos and the whole output is counted.
    EXPECT_EQ(Lines(run.err.substr(0, run.err.find("qrlhost: wrote"))), 1) << "one warning line: " << run.err;
  }
  // --strip: nothing carried, nothing said.
  for (const std::wstring& input : {in, inJpeg}) {
    const std::wstring out = folder / L"stripped.png";
    // Both inputs write the same name without -y, so the earlier output has to go first. That also
    // keeps the second round from reading the first one's file.
    DeleteFileW(out.c_str());
    const HostRun run = RunHost({L"apply", input, L"-o", out, L"--strip", L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(out, &bytes));
    // Both inputs end up as PNG, so these are PNG chunk names, for the JPEG as well. The XMP
    // marker is looked for by its text, whatever chunk might hold it.
    for (const char* piece : {"iCCP", "eXIf", "wzq-marker", "tEXt", "iTXt"}) {
      EXPECT_FALSE(Contains(bytes, piece)) << piece << " kept despite --strip";
    }
  }
}

// 8-bit RGB PNG header claiming width × height, with a tiny image data chunk.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  // The data is a single pixel of three bytes whatever the header claims, so the file stays tiny
  // while its claimed size can be enormous.
  std::vector<std::vector<uint8_t>> rows(1, std::vector<uint8_t>(3, 0));
  return HandmadePng(width, height, 2, 8, rows, {});
}

TEST(HostLimits, AnOversizeImageIsRefusedFromItsHeaderAtOnce) {
  HostTestFolder folder;
  const std::wstring huge = folder / L"huge.png";
  ASSERT_TRUE(WriteBytes(huge, PngClaiming(30000, 30000)));
  const std::wstring out = folder / L"out.png";
  const HostRun run = RunHostFromShell({L"apply", huge, L"-o", out, L"--dir", folder.path()}, "ja_JP.UTF-8");
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  // The two escaped bytes are the UTF-8 form of the multiplication sign. Comparing bytes shows
  // that the message reaches the shell as UTF-8.
  EXPECT_NE(run.err.find("30000 \xC3\x97 30000"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--max-pixels"), std::string::npos) << run.err;
  // A figure of zero would pass the upper bound below and prove nothing, so the measurement itself
  // is checked first.
  ASSERT_GT(run.peakKilobytes, 0) << "no memory figure";
  // 30000 × 30000 pixels would be 3.6 GB; the whole Wine process stays far
  // below even one row band of that.
  EXPECT_LT(run.peakKilobytes, 200 * 1024) << "kB at peak";

  const std::wstring small = folder / L"small.png";
  ASSERT_TRUE(WriteBytes(small, EncodePicture(MakePicture(40, 30, Opaque), ImageKind::kPng, false)));
  // 40 x 30 is 1200 pixels, so 1199 is one too few and 1200 just enough: the limit is inclusive.
  // The second run also tries the spelling with an equals sign.
  const HostRun over = RunHost({L"apply", small, L"-o", out, L"--max-pixels", L"1199", L"--dir", folder.path()});
  EXPECT_EQ(over.exitCode, 1u) << over.err;
  EXPECT_NE(over.err.find("40 \xC3\x97 30"), std::string::npos) << over.err;
  const HostRun exact = RunHost({L"apply", small, L"-o", out, L"--max-pixels=1200", L"--dir", folder.path()});
  EXPECT_EQ(exact.exitCode, 0u) << exact.err;
}

// An output format's bound is checked from the input's header, before it
// is decoded: these PNGs' image data is not deflate at all, so a decoder
// would have called them corrupt, and what is said is the output's bound.
TEST(HostLimits, APictureItsOutputCannotHoldIsRefusedFromTheHeader) {
  HostTestFolder folder;
  // The chunks are well formed and the header gives a height of 1 at 8-bit RGB, so reading the
  // size succeeds and trouble can start only at the image data.
  const auto undecodable = [](uint32_t width) {
    const std::string png = test_bytes::kPngSignature +
                            test_bytes::PngChunk("IHDR", test_bytes::Be32(width) + test_bytes::Be32(1) +
                                                             std::string("\x08\x02\0\0\0", 5)) +
                            test_bytes::PngChunk("IDAT", std::string(256, '\x5A')) + test_bytes::PngChunk("IEND", "");
    return test_bytes::AsBytes(png);
  };
  // Each width is one pixel over its format's bound, so a comparison that is off by one would let
  // it through and the decoder's complaint would appear instead.
  const struct {
    uint32_t width;
    const wchar_t* output;
    const char* says;
  } cases[] = {
      {16384, L"a.webp", "a WebP file holds at most 16383 pixels across and down, and this image is 16384 \xC3\x97 1"},
      {65501, L"b.jpg", "a JPEG file holds at most 65500 pixels across and down, and this image is 65501 \xC3\x97 1"},
      {65536, L"c.gif", "a GIF file holds at most 65535 pixels across and down, and this image is 65536 \xC3\x97 1"},
  };
  for (const auto& c : cases) {
    const std::wstring in = folder / L"wide.png", out = folder / c.output;
    ASSERT_TRUE(WriteBytes(in, undecodable(c.width)));
    const HostRun run = RunHost({L"apply", in, L"-o", out, L"--dir", folder.path()});
    EXPECT_EQ(run.exitCode, 1u) << c.says << ": " << run.err;
    EXPECT_NE(run.err.find("cannot write " + Utf8(out) + ": " + c.says), std::string::npos) << run.err;
    // The refusal has to come before the output is created, so not even an empty file may be
    // there.
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << c.says;
  }
  // The same file as PNG is decoded, and found corrupt.
  const std::wstring in = folder / L"wide.png", out = folder / L"d.png";
  const HostRun png = RunHost({L"apply", in, L"-o", out, L"--dir", folder.path()});
  EXPECT_EQ(png.exitCode, 1u) << png.err;
  EXPECT_NE(png.err.find("cannot read " + Utf8(in) + ": the file is corrupt"), std::string::npos) << png.err;
}

// Appends the lowest `size` bytes of the value, least significant first, and drops the rest:
// 0x8000 in 2 bytes becomes 00 80. The size must not exceed 4, as a shift by 32 or more is
// undefined for this type.
void PutLe(std::vector<uint8_t>* bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A grey TIFF claiming `side` x `side` pixels, Deflate-compressed, whose one
// strip is a zlib stream of 8 bytes.
std::vector<uint8_t> TiffClaim(uint32_t side) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  PutLe(&tiff, 8, 4);
  // Each row is tag, field type and value, type 3 being a 16-bit and type 4 a 32-bit number. TIFF
  // wants the tags in ascending order. The strip's offset, tag 273, is left at 0 here because it
  // depends on how many rows there are.
  const uint32_t tags[][3] = {{256, 4, side}, {257, 4, side}, {258, 3, 8},   {259, 3, 8},
                              {262, 3, 1},    {273, 4, 0},    {278, 4, side}, {279, 4, 8}};
  // The strip follows the 8-byte header, the 2-byte entry count, 8 entries of 12 bytes and the
  // 4-byte link: 8 + 2 + 96 + 4 = 110. With its 8 bytes the file comes to the 118 that the test's
  // name gives.
  const uint32_t entries = sizeof tags / sizeof tags[0], strip = 8 + 2 + 12 * entries + 4;
  PutLe(&tiff, entries, 2);
  for (const auto& tag : tags) {
    PutLe(&tiff, tag[0], 2);
    PutLe(&tiff, tag[1], 2);
    PutLe(&tiff, 1, 4);
    // A 16-bit value may be written as four bytes too: in little-endian order its two bytes come
    // first, where the field wants them, and zeros fill the rest.
    PutLe(&tiff, tag[0] == 273 ? strip : tag[2], 4);
  }
  // A link of 0 ends the list of directories, so the file has one page.
  PutLe(&tiff, 0, 4);
  // The number of bytes here must match the 8 that tag 279 states; otherwise the file would be
  // damaged in another way than intended.
  for (const uint8_t byte : {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}) tiff.push_back(byte);
  return tiff;
}

// A 64 x 64 BMP of 8 bits a pixel with a palette of one colour, and every
// index 128 to 255.
std::vector<uint8_t> IndicesPastThePalette() {
  std::vector<uint8_t> bmp = {'B', 'M'};
  // The pixels start after the 14-byte file header, the 40-byte info header and one 4-byte palette
  // entry, at 58. Rows of 64 bytes are already a multiple of 4, so they need no padding.
  const uint32_t offset = 14 + 40 + 4, pixels = 64 * 64;
  PutLe(&bmp, offset + pixels, 4);
  PutLe(&bmp, 0, 4);
  PutLe(&bmp, offset, 4);
  for (const uint32_t field : {40u, 64u, 64u}) PutLe(&bmp, field, 4);
  PutLe(&bmp, 1, 2);
  PutLe(&bmp, 8, 2);
  // The order is compression (none), image size, two resolutions, colours used and important
  // colours. The 1 for colours used is what makes the palette end after its first entry.
  for (const uint32_t field : {0u, pixels, 2835u, 2835u, 1u, 0u}) PutLe(&bmp, field, 4);
  PutLe(&bmp, 0x00FF8040, 4);
  // The first index in the file is 128, the one the expected message names.
  for (uint32_t i = 0; i < pixels; ++i) bmp.push_back(static_cast<uint8_t>(128 + i % 128));
  return bmp;
}

TEST(HostDamage, TruncatedAndCorruptFilesAreErrors) {
  HostTestFolder folder;
  const Picture picture = MakePicture(48, 32, Opaque);
  // Takes the bytes by value, so the originals stay whole for the other cases, and the min keeps
  // resize from lengthening a file.
  auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
  };
  const std::vector<uint8_t> png = EncodePicture(picture, ImageKind::kPng, false);
  const std::vector<uint8_t> jpeg = EncodePicture(picture, ImageKind::kJpeg, false);
  const std::vector<uint8_t> gif = EncodePicture(picture, ImageKind::kGif, false);
  std::vector<uint8_t> gifClaim = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00,
                                   0x2C, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 0x00, 0x08, 0x05, 1, 2, 3, 4, 5};
  gifClaim.resize(35, 0x11);  // 35 bytes that claim 8192 × 8192
  std::vector<uint8_t> badIdat = png;
  const size_t idat = std::search(badIdat.begin(), badIdat.end(), std::begin("IDAT"), std::end("IDAT") - 1) - badIdat.begin();
  // If the chunk name was not found, idat equals the size and this fails, so the loop below cannot
  // write past the end.
  ASSERT_LT(idat + 12, badIdat.size());
  // The 4 bytes of the name and the 2 of the zlib header are left alone. An XOR with a non-zero
  // value is sure to change the byte it meets.
  for (size_t i = idat + 6; i < idat + 12; ++i) badIdat[i] ^= 0x5A;  // inside the compressed data
  // The cuts are chosen by structure: the last 12 bytes of a PNG are its whole IEND chunk and the
  // last 2 of a JPEG its end marker, so in those two cases the pixels are complete and only the
  // ending is gone. The files that claim large sizes are there for the memory bound checked in the
  // loop.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"PNG cut in half", cut(png, png.size() / 2), "the file is truncated"},
      {"PNG without its end", cut(png, png.size() - 12), "the file is truncated"},
      {"JPEG cut in its scan", cut(jpeg, jpeg.size() * 2 / 3), "the file is truncated"},
      {"JPEG without EOI", cut(jpeg, jpeg.size() - 2), "the file is truncated"},
      {"GIF cut in its image", cut(gif, gif.size() - 10), "the file is truncated"},
      {"GIF of 35 bytes claiming 8192 x 8192", gifClaim, "the file is truncated"},
      {"TIFF of 118 bytes claiming 16000 x 16000", TiffClaim(16000), "the file is truncated"},
      {"BMP whose indices lie past its palette", IndicesPastThePalette(),
       "the file is corrupt (pixel index 128 lies past the 1-colour palette)"},
      {"PNG with damaged image data", badIdat, "corrupt"},
      {"an empty file", {}, "the file is empty"},
      {"not an image", std::vector<uint8_t>(100, 'x'), "not an image"},
  };
  for (const auto& c : cases) {
    // The extension names no picture format, so the host has to go by the contents.
    const std::wstring in = folder / L"damaged.img";
    const std::wstring out = folder / L"out.png";
    ASSERT_TRUE(WriteBytes(in, c.bytes)) << c.name;
    const HostRun run = RunHostFromShell({L"apply", in, L"-o", out, L"--dir", folder.path()}, "ja_JP.UTF-8");
    EXPECT_EQ(run.exitCode, 1u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("cannot read " + Utf8(in) + ": "), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    // The error must be the only line: no note, no second message for the same failure.
    EXPECT_EQ(Lines(run.err), 1) << c.name << ": " << run.err;
    EXPECT_LT(run.peakKilobytes, 200 * 1024) << c.name;
    // Nothing but the input may remain in the folder, which rules out a half-written output as
    // well as a leftover temporary file. It also means that no case finds traces of the one
    // before.
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"damaged.img"}) << c.name;
  }
  const HostRun missing = RunHost({L"apply", folder / L"missing.png", L"-o", folder / L"out.png"});
  EXPECT_EQ(missing.exitCode, 1u);
  EXPECT_NE(missing.err.find("cannot read " + Utf8(folder / L"missing.png") + ": there is no such file"),
            std::string::npos)
      << missing.err;
}

// A 64 x 64 RLE8 BMP whose every row codes its first 4 pixels (index 1,
// grey 60) and ends there: the system's decoder leaves the other 60 as its
// memory held them.
std::vector<uint8_t> RowsEndedEarly() {
  std::vector<uint8_t> codes;
  // In RLE8 the pair 4, 1 is a run of four pixels of index 1, and 0, 0 ends the row. The pair 0, 1
  // after the loop ends the bitmap.
  for (int row = 0; row < 64; ++row) codes.insert(codes.end(), {4, 1, 0, 0});
  codes.insert(codes.end(), {0, 1});
  std::vector<uint8_t> bmp = {'B', 'M'};
  // 14 + 40 + 16 = 70 with a palette of four entries. The codes take 64 x 4 + 2 = 258 bytes, so
  // the file has 328.
  const uint32_t offset = 14 + 40 + 4 * 4;
  PutLe(&bmp, offset + static_cast<uint32_t>(codes.size()), 4);
  PutLe(&bmp, 0, 4);
  PutLe(&bmp, offset, 4);
  for (const uint32_t field : {40u, 64u, 64u}) PutLe(&bmp, field, 4);
  PutLe(&bmp, 1, 2);
  PutLe(&bmp, 8, 2);
  // The leading 1 selects RLE8. The image size must be the length of the codes, since compressed
  // rows have no fixed size from which it could be worked out.
  for (const uint32_t field : {1u, static_cast<uint32_t>(codes.size()), 2835u, 2835u, 4u, 0u}) PutLe(&bmp, field, 4);
  // The multiplication repeats the grey in blue, green and red. The entries are 0, 60, 120 and
  // 180, so no byte carries into the next.
  for (uint32_t grey = 0; grey < 4; ++grey) PutLe(&bmp, grey * 60 * 0x010101u, 4);
  bmp.insert(bmp.end(), codes.begin(), codes.end());
  return bmp;
}

TEST(HostDamage, PixelsAnRleBmpLeavesUnsetComeOutTransparent) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"holes.bmp", RowsEndedEarly()));
  std::vector<uint8_t> first;
  // Two runs on the same input: leftover memory could look right once, but would hardly be the
  // same twice. The second run overwrites the first output, hence -y.
  for (int run = 0; run < 2; ++run) {
    const HostRun host = RunHost({L"apply", folder / L"holes.bmp", L"-o", folder / L"out.png", L"-y", L"--dir", folder.path()});
    ASSERT_EQ(host.exitCode, 0u) << host.err;
    const Picture out = ReadPicture(folder / L"out.png");
    ASSERT_TRUE(out.ok);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint8_t* p = out.At(x, y);
        // The grid is not asked here: a pixel without a code must stay transparent even where a
        // line passes.
        if (x >= 4) {
          ASSERT_EQ(p[3], 0) << x << "," << y << ": a pixel the file does not code";
        } else {
          ASSERT_EQ(p[3], 255) << x << "," << y;
          // One channel is enough, as index 1 is a grey with 60 in all three.
          ASSERT_EQ(p[0], IsGridPixel(x, y, kDefaultSettings) ? 0 : 60) << x << "," << y;
        }
      }
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(folder / L"out.png", &bytes));
    if (run == 0) first = bytes;
    // In the first round this compares the bytes with themselves; the second round is the real
    // check.
    EXPECT_EQ(bytes, first) << "the same bytes every run";
  }
}

// A TIFF of 16-bit RGBA with associated alpha, uncompressed: a variant
// Wine's decoder does not convert.
std::vector<uint8_t> PremultipliedTiff16(uint32_t width, uint32_t height) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  PutLe(&tiff, 8, 4);
  // The entry count is written by hand and must match the rows of the table below, as both offsets
  // are built on it: values = 8 + 2 + 132 + 4 = 146 and strip = 154.
  const uint32_t entries = 11, values = 8 + 2 + 12 * entries + 4, strip = values + 8;
  const uint32_t tags[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, values}, {259, 3, 1}, {262, 3, 2},
                              {273, 4, strip}, {277, 3, 4}, {278, 4, height}, {279, 4, width * height * 8},
                              {284, 3, 1}, {338, 3, 1}};
  PutLe(&tiff, entries, 2);
  for (const auto& tag : tags) {
    PutLe(&tiff, tag[0], 2);
    PutLe(&tiff, tag[1], 2);
    // Bits per sample, tag 258, has four values of 2 bytes, too many for the entry's 4-byte field.
    // The field then holds the offset of the list, which is written between the directory and the
    // strip.
    PutLe(&tiff, tag[0] == 258 ? 4 : 1, 4);
    PutLe(&tiff, tag[2], 4);
  }
  PutLe(&tiff, 0, 4);
  for (int i = 0; i < 4; ++i) PutLe(&tiff, 16, 2);
  // Alpha gets the same value as the colours. With associated alpha a colour may not exceed its
  // alpha, so the samples are valid.
  for (uint32_t i = 0; i < width * height * 4; ++i) PutLe(&tiff, 0x8000, 2);
  return tiff;
}

TEST(HostFrames, ATiffVariantTheDecoderDoesNotReadIsNamed) {
  HostTestFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"rgba16.tif", PremultipliedTiff16(16, 8)));
  const HostRun run = RunHost({L"apply", folder / L"rgba16.tif", L"-o", folder / L"out.png", L"--dir", folder.path()});
  // The message can be tested only where the decoder refuses the file. Success means that this
  // system reads the variant, so the test is skipped and does not fail.
  if (run.exitCode == 0) GTEST_SKIP() << "this system's decoder reads 16-bit premultiplied RGBA";
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("rgba16.tif: the system's TIFF decoder does not read this variant (64 bits a pixel "
                         "(4 samples of 16 bits, RGB), uncompressed): "),
            std::string::npos)
      << run.err;
  // The reason after the colon must say more than the system's generic text for an unknown error.
  EXPECT_EQ(run.err.find("unspecified failure"), std::string::npos) << run.err;
}

TEST(HostFrames, FirstFrameOfManyAndSixteenBitsAreFilteredWithAWord) {
  HostTestFolder folder;
  const Picture picture = MakePicture(24, 16, Opaque);
  // Six bytes a pixel: three channels of 16 bits, which PNG stores with the high byte first.
  std::vector<std::vector<uint8_t>> wide(16, std::vector<uint8_t>(6 * 24));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const uint8_t* p = picture.At(x, y);
      // The picture holds blue, green, red and PNG wants red, green, blue, so the order is turned
      // round here.
      const uint8_t rgb[3] = {p[2], p[1], p[0]};
      for (int c = 0; c < 3; ++c) {
        wide[y][6 * x + 2 * c] = rgb[c];       // high byte
        // Makes the low byte matter. Dropping it gives back the 8-bit value, while scaling by 257
        // lands close by: 115 becomes 115 * 256 + 64 = 29504, and 29504 / 257 is 114.8. The
        // tolerance of 1 in the table allows either way.
        wide[y][6 * x + 2 * c + 1] = 0x40;     // low byte
      }
    }
  }
  // The tolerance is the largest error of a single channel. The TIFF is lossless and gets 0; the
  // GIF gets 24, as the picture has 24 x 16 = 384 colours and its encoder must merge some.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
    int tolerance;
  } cases[] = {
      {"three-frame GIF", EncodePicture(picture, ImageKind::kGif, false, 3), "has 3 frames; only the first is filtered", 24},
      {"two-page TIFF", EncodePicture(picture, ImageKind::kTiff, false, 2), "has 2 pages; only the first is filtered", 0},
      {"16-bit PNG", HandmadePng(24, 16, 2, 16, wide, {}), "16 bits per channel", 1},
  };
  for (const auto& c : cases) {
    const std::wstring in = folder / L"in.img";
    const std::wstring out = folder / L"out.png";
    ASSERT_TRUE(WriteBytes(in, c.bytes)) << c.name;
    DeleteFileW(out.c_str());
    const HostRun run = RunHost({L"apply", in, L"-o", out, L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    const Picture back = ReadPicture(out);
    ASSERT_TRUE(back.ok) << c.name;
    // The output must hold a single frame, so the further frames of the input were really left out
    // and not copied along.
    EXPECT_EQ(back.frames, 1u) << c.name;
    int worst = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          const int expected = IsGridPixel(x, y, kDefaultSettings) ? 0 : picture.At(x, y)[ch];
          worst = std::max(worst, std::abs(back.At(x, y)[ch] - expected));
        }
      }
    }
    EXPECT_LE(worst, c.tolerance) << c.name;
    // The same input gave a note a moment ago, so the silence here is the work of -q. The output
    // still exists from that run, hence -y.
    const HostRun quiet = RunHost({L"apply", in, L"-o", out, L"-y", L"-q", L"--dir", folder.path()});
    EXPECT_EQ(quiet.exitCode, 0u) << c.name;
    EXPECT_TRUE(quiet.err.empty()) << c.name << ": -q still said " << quiet.err;
  }
}

}  // namespace
