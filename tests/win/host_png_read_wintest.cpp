// What qrlhost makes of PNG and 16-bit files as a user meets them: 16-bit
// samples of a PNG (the host's reader) and of a TIFF (the system's imaging
// component) rounded to 8 bits, not cut to their high byte; a palette index
// past the palette and a wrong IDAT CRC refused with a message that names
// them, the same on every run, and no output written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_support.h"
#include "tests/support/png_fixture.h"
#include "tests/support/test_bytes.h"

namespace {

// Samples whose rounding differs from their high byte (and two where it
// does not), each with the 8-bit value it must become.
const std::vector<std::pair<uint16_t, uint8_t>> kRounding = {
    {0x10FF, 17}, {0xFF00, 254}, {0x0081, 1}, {0x7F80, 127}, {0x80FF, 128}, {0xFFFF, 255}};

// An uncompressed little-endian TIFF of one strip: 16-bit RGB or grey
// samples, row by row.
std::vector<uint8_t> Tiff16(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height, int channels) {
  using test_bytes::Le16;
  using test_bytes::Le32;
  std::string data;
  for (const uint16_t s : samples) data += Le16(s);
  const uint32_t entries = 10;
  const uint32_t ifd = 8, bits = ifd + 2 + 12 * entries + 4, pixels = bits + 8;
  std::string tiff = "II*" + std::string(1, '\0') + Le32(ifd) + Le16(entries);
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    tiff += Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(value) + Le16(0) : Le32(value));
  };
  entry(256, 4, 1, width);                                  // ImageWidth
  entry(257, 4, 1, height);                                 // ImageLength
  if (channels == 3) {
    entry(258, 3, 3, bits);                                 // BitsPerSample, 16 16 16 at `bits`
  } else {
    entry(258, 3, 1, 16);
  }
  entry(259, 3, 1, 1);                                      // Compression: none
  entry(262, 3, 1, channels == 3 ? 2 : 1);                  // RGB, or grey with black 0
  entry(273, 4, 1, pixels);                                 // StripOffsets
  entry(277, 3, 1, static_cast<uint32_t>(channels));        // SamplesPerPixel
  entry(278, 4, 1, height);                                 // RowsPerStrip
  entry(279, 4, 1, static_cast<uint32_t>(data.size()));     // StripByteCounts
  entry(284, 3, 1, 1);                                      // PlanarConfiguration: chunky
  tiff += Le32(0) + Le16(16) + Le16(16) + Le16(16) + Le16(0) + data;
  return std::vector<uint8_t>(tiff.begin(), tiff.end());
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Row 1 of a 3-row picture holds the samples from column 1 on (the grid
// of cell 64 takes row 0 and column 0 only).
TEST(HostPngRead, SixteenBitSamplesAreRoundedInPngAndTiff) {
  HostTestFolder folder;
  const uint32_t width = static_cast<uint32_t>(kRounding.size()) + 1;
  png_fixture::Picture png;
  png.width = width;
  png.height = 3;
  png.colourType = 2;
  png.depth = 16;
  png.samples.assign(3 * width * 3, 0);
  std::vector<uint16_t> rgb(3 * width, 0);
  for (uint32_t x = 0; x < width; ++x) {
    const uint16_t v = x == 0 ? 0 : kRounding[x - 1].first;
    // Red the value, green and blue the values beside it, so that the
    // channels' order shows too.
    const uint16_t r = v, g = kRounding[x % kRounding.size()].first, b = kRounding[(x + 1) % kRounding.size()].first;
    png.samples[3 * (width + x)] = r, png.samples[3 * (width + x) + 1] = g, png.samples[3 * (width + x) + 2] = b;
    rgb.insert(rgb.end(), {r, g, b});
  }
  rgb.resize(3 * 3 * width, 0);
  const struct {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
  } files[] = {{L"rgb16.png", Bytes(png_fixture::Encode(png))}, {L"rgb16.tif", Tiff16(rgb, width, 3, 3)}};
  const auto rounded = [](uint16_t v) {
    for (const auto& entry : kRounding) {
      if (entry.first == v) return entry.second;
    }
    return static_cast<uint8_t>(0);
  };
  for (const auto& file : files) {
    const std::string name = Utf8(file.name);
    const std::wstring in = folder / file.name, out = folder / (std::wstring(file.name) + L".png");
    ASSERT_TRUE(WriteBytes(in, file.bytes)) << name;
    const HostRun run = RunHost({L"apply", in, L"-o", out, L"--cell", L"64", L"--dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0u) << name << ": " << run.err;
    const Picture result = ReadPicture(out);
    ASSERT_TRUE(result.ok) << name;
    for (uint32_t x = 1; x < width; ++x) {
      const uint8_t* pixel = result.At(static_cast<int>(x), 1);
      EXPECT_EQ(pixel[2], kRounding[x - 1].second) << name << " red at " << x;
      EXPECT_EQ(pixel[1], rounded(kRounding[x % kRounding.size()].first)) << name << " green at " << x;
      EXPECT_EQ(pixel[0], rounded(kRounding[(x + 1) % kRounding.size()].first)) << name << " blue at " << x;
    }
  }
}

// The grey TIFF is one row: row 0 is all grid, so its samples are checked
// through a grid that leaves them alone, in a dotted one's gaps.
TEST(HostPngRead, SixteenBitGreyTiffIsRounded) {
  HostTestFolder folder;
  std::vector<uint16_t> grey = {0};
  for (const auto& entry : kRounding) grey.push_back(entry.first);
  const uint32_t width = static_cast<uint32_t>(grey.size());
  const std::wstring in = folder / L"grey16.tif", out = folder / L"grey16.png";
  ASSERT_TRUE(WriteBytes(in, Tiff16(grey, width, 1, 1)));
  // Dotted: the line pixels with x + y odd are painted; row 0's even columns keep theirs.
  const HostRun run = RunHost({L"apply", in, L"-o", out, L"--cell", L"64", L"--dotted", L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const Picture result = ReadPicture(out);
  ASSERT_TRUE(result.ok);
  for (uint32_t x = 2; x < width; x += 2) {
    const uint8_t* pixel = result.At(static_cast<int>(x), 0);
    EXPECT_EQ(pixel[0], kRounding[x - 1].second) << "at " << x << ", sample " << std::hex << grey[x];
    EXPECT_EQ(pixel[1], pixel[0]);
    EXPECT_EQ(pixel[2], pixel[0]);
  }
}

// 64 × 64, a one-entry palette, every index 128 to 255.
std::string PaletteIndicesPastThePalette() {
  png_fixture::Picture p;
  p.width = p.height = 64;
  p.colourType = 3;
  p.depth = 8;
  p.palette = std::string("\x20\x40\x60", 3);
  for (uint32_t i = 0; i < 64 * 64; ++i) p.samples.push_back(static_cast<uint16_t>(128 + i % 128));
  return png_fixture::Encode(p);
}

std::string WrongIdatCrc() {
  png_fixture::Picture p;
  p.width = p.height = 32;
  p.colourType = 2;
  p.depth = 8;
  for (uint32_t i = 0; i < 32 * 32 * 3; ++i) p.samples.push_back(static_cast<uint16_t>(i * 7 % 251));
  return png_fixture::WithWrongCrc(png_fixture::Encode(p), "IDAT");
}

TEST(HostPngRead, RefusesPaletteIndicesPastThePaletteAndAWrongIdatCrc) {
  HostTestFolder folder;
  const struct {
    const wchar_t* name;
    std::string png;
    const char* why;
  } files[] = {
      {L"palette.png", PaletteIndicesPastThePalette(),
       "the file is corrupt (pixel 0, 0 has palette index 128, past the end of its 1-entry palette)"},
      {L"crc.png", WrongIdatCrc(), "the file is corrupt (the CRC of its IDAT chunk is wrong)"},
  };
  for (const auto& file : files) {
    const std::string name = Utf8(file.name);
    const std::wstring in = folder / file.name;
    ASSERT_TRUE(WriteBytes(in, Bytes(file.png))) << name;
    std::string first;
    for (int run = 0; run < 2; ++run) {
      const std::wstring out = folder / L"out.png";
      const HostRun result = RunHost({L"apply", in, L"-o", out, L"--dir", folder.path()});
      EXPECT_EQ(result.exitCode, 1u) << name << ": " << result.err;
      EXPECT_NE(result.err.find(file.why), std::string::npos) << name << ": " << result.err;
      EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << name << ": an output was written";
      if (run == 0) first = result.err;
      EXPECT_EQ(result.err, first) << name << ": two runs differ";
    }
  }
}

}  // namespace
