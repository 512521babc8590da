// qrlhost draws the grid where a viewer shows the picture: a PNG or JPEG
// stored turned or mirrored, with EXIF saying so, is turned upright first and
// written with orientation 1; --keep-orientation draws on the stored pixels
// and keeps the tag.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/orientation.h"
#include "host_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"
#include "tests/support/test_bytes.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;  // as stored
constexpr FilterSettings kGrid = {255, 0, 255, 10, 4, 0};  // cells wider than tall, magenta
const std::vector<std::wstring> kGridFlags = {L"--cell", L"10x4", L"--colour", L"255,0,255"};

// Stored pixel (x, y): a gradient that tells every position apart.
uint32_t Stored(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x80u;
}

// EXIF with the camera's make, the orientation and a resolution, in
// Motorola byte order as many cameras write it.
std::string Exif(int orientation) {
  std::string exif("MM\0*\0\0\0\x08\0\x03", 10);
  exif += std::string("\x01\x0F\0\x02\0\0\0\x04WZQ\0", 12);
  exif += std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + static_cast<char>(orientation) + std::string("\0\0", 2);
  exif += std::string("\x01\x31\0\x02\0\0\0\x04" "abc\0", 12);
  exif += std::string("\0\0\0\0", 4);
  return exif;
}

std::vector<uint8_t> PngWithExif(int orientation) {
  std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(3 * kWidth));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t v = Stored(x, y);
      rows[y][3 * x] = static_cast<uint8_t>(v >> 16), rows[y][3 * x + 1] = static_cast<uint8_t>(v >> 8);
      rows[y][3 * x + 2] = static_cast<uint8_t>(v);
    }
  }
  return HandmadePng(kWidth, kHeight, 2, 8, rows, {{"eXIf", Exif(orientation)}});
}

// The stored picture as a JPEG with APP1 segments of these EXIF structures
// after its start; without the encoder's JFIF segment when `noJfif`, so
// that the resolution is the EXIF's.
std::vector<uint8_t> JpegWithExifs(const std::vector<std::string>& exifs, bool noJfif = false) {
  std::vector<uint8_t> jpeg = EncodePicture(MakePicture(kWidth, kHeight, Stored), ImageKind::kJpeg, false);
  if (noJfif && jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    jpeg.erase(jpeg.begin() + 2, jpeg.begin() + 4 + (jpeg[4] << 8 | jpeg[5]));
  }
  std::string segments;
  for (const std::string& exif : exifs) {
    const std::string body = std::string("Exif\0\0", 6) + exif;
    segments += "\xFF\xE1" + test_bytes::Be16(static_cast<uint32_t>(body.size() + 2)) + body;
  }
  jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
  return jpeg;
}

std::vector<uint8_t> JpegWithExif(int orientation) { return JpegWithExifs({Exif(orientation)}); }

// A camera's EXIF in Motorola order: orientation 6, 300 × 72 dots an inch
// (x, y), the EXIF directory's PixelXDimension and PixelYDimension of the
// stored 64 × 48, and a thumbnail directory with a 20-byte JPEG at the end.
std::string CameraExif() {
  using test_bytes::Be16;
  using test_bytes::Be32;
  const auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
    return Be16(tag) + Be16(type) + Be32(1) + (type == 3 ? Be16(value) + Be16(0) : Be32(value));
  };
  std::string exif("MM\0*", 4);
  exif += Be32(8);
  // The first directory at 8 (5 entries, to 74), its two RATIONALs (to 90).
  exif += Be16(5) + entry(0x0112, 3, 6) + entry(0x011A, 5, 74) + entry(0x011B, 5, 82) + entry(0x0128, 3, 2) +
          entry(0x8769, 4, 90) + Be32(120);
  exif += Be32(300) + Be32(1) + Be32(72) + Be32(1);
  // The EXIF directory at 90 (to 120), the thumbnail's at 120 (to 162), its bytes.
  exif += Be16(2) + entry(0xA002, 3, kWidth) + entry(0xA003, 3, kHeight) + Be32(0);
  exif += Be16(3) + entry(0x0103, 3, 6) + entry(0x0201, 4, 162) + entry(0x0202, 4, 20) + Be32(0);
  exif += "\xFF\xD8" + std::string(16, 't') + "\xFF\xD9";
  return exif;
}

// What the test reads back of an EXIF in Motorola order: the value of a
// SHORT or LONG, or a RATIONAL's numerator, of `tag` in the directory at
// `ifd`; -1 when it is not there.
long ExifNumber(const std::vector<uint8_t>& exif, uint32_t ifd, uint16_t tag) {
  const auto u16 = [&](size_t at) { return static_cast<uint32_t>(exif[at] << 8 | exif[at + 1]); };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (ifd + 2 > exif.size()) return -1;
  for (uint32_t i = 0; i < u16(ifd); ++i) {
    const size_t at = ifd + 2 + 12 * i;
    if (at + 12 > exif.size() || u16(at) != tag) continue;
    switch (u16(at + 2)) {
      case 3: return u16(at + 8);
      case 4: return u32(at + 8);
      case 5: return u32(at + 8) + 4 <= exif.size() ? static_cast<long>(u32(u32(at + 8))) : -1;
    }
  }
  return -1;
}

std::vector<uint8_t> ExifOf(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, &bytes)) return {};
  return ScanContainer(bytes.data(), bytes.size()).metadata.exif;
}

struct Drawn {
  int worstLine = 0;        // how far a line pixel is from the line colour
  double meanOff = 0;       // how far the other pixels are from the picture shown
};

// Compares `out` with the stored picture as turned by `orientation`, with
// the grid laid on the result.
Drawn Compare(const Picture& out, int orientation) {
  Drawn drawn;
  int others = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* p = out.At(x, y);
      if (IsGridPixel(x, y, kGrid)) {
        drawn.worstLine = std::max({drawn.worstLine, std::abs(p[0] - 255), std::abs(p[1] - 0), std::abs(p[2] - 255)});
        continue;
      }
      int32_t sx, sy;
      OrientedSource(orientation, kWidth, kHeight, x, y, &sx, &sy);
      const uint32_t want = Stored(sx, sy);
      for (int c = 0; c < 3; ++c) drawn.meanOff += std::abs(p[c] - static_cast<int>((want >> (8 * c)) & 255));
      ++others;
    }
  }
  drawn.meanOff /= 3.0 * others;
  return drawn;
}

HostRun Apply(const std::wstring& in, const std::wstring& out, const HostTestFolder& folder,
              std::vector<std::wstring> extra = {}) {
  std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path(), L"-y"};
  arguments.insert(arguments.end(), kGridFlags.begin(), kGridFlags.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunHost(arguments);
}

// All eight, from a PNG with eXIf: the output is the picture as shown,
// cells 10 wide and 4 tall from the shown top-left corner, every pixel
// exact, and its EXIF says 1 with every other byte as it was.
TEST(HostOrientation, AllEightValuesPutTheGridWhereTheViewerShowsThePicture) {
  HostTestFolder folder;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::wstring in = folder / L"stored.png";
    const std::wstring out = folder / L"shown.png";
    ASSERT_TRUE(WriteBytes(in, PngWithExif(orientation)));
    const HostRun run = Apply(in, out, folder);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const Picture picture = ReadPicture(out);
    ASSERT_TRUE(picture.ok);
    const bool swapped = orientation >= 5;
    ASSERT_EQ(picture.width, swapped ? kHeight : kWidth);
    ASSERT_EQ(picture.height, swapped ? kWidth : kHeight);
    const Drawn drawn = Compare(picture, orientation);
    EXPECT_EQ(drawn.worstLine, 0);
    EXPECT_EQ(drawn.meanOff, 0) << "every pixel where the viewer shows it";
    std::vector<uint8_t> upright = test_bytes::AsBytes(Exif(orientation));
    upright[10 + 12 + 9] = 1;
    EXPECT_EQ(ExifOf(out), upright) << "orientation 1, the rest byte for byte";
    const bool noted = run.err.find("turned upright (EXIF orientation " + std::to_string(orientation) + ")") !=
                       std::string::npos;
    EXPECT_EQ(noted, orientation != 1) << run.err;
  }
}

// A phone's portrait photo: a JPEG stored 64 × 48 with orientation 6.
TEST(HostOrientation, APortraitJpegIsTurnedAndKeepOrientationLeavesItAsStored) {
  HostTestFolder folder;
  const std::wstring in = folder / L"portrait.jpg";
  ASSERT_TRUE(WriteBytes(in, JpegWithExif(6)));
  const struct {
    const wchar_t* name;
    bool exact;  // a JPEG output smears the lines' colour over the small cells: its size and EXIF are checked
  } outputs[] = {{L"portrait.png", true}, {L"portrait-out.jpg", false}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(Utf8(output.name));
    const std::wstring out = folder / output.name;
    const HostRun run = Apply(in, out, folder);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const Picture picture = ReadPicture(out);
    ASSERT_TRUE(picture.ok);
    ASSERT_EQ(picture.width, kHeight);
    ASSERT_EQ(picture.height, kWidth);
    const Drawn drawn = Compare(picture, 6);
    if (output.exact) {
      EXPECT_EQ(drawn.worstLine, 0);
      EXPECT_LE(drawn.meanOff, 6.0) << "the photo shown upright";
    }
    const ExifOrientationTag tag = FindExifOrientation(ExifOf(out));
    EXPECT_TRUE(tag.found);
    EXPECT_EQ(tag.value, 1);
  }
  // The stored pixels, the grid on them, the tag kept: a viewer turns it all.
  const std::wstring kept = folder / L"kept.png";
  const HostRun run = Apply(in, kept, folder, {L"--keep-orientation"});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.err.find("turned upright"), std::string::npos) << run.err;
  const Picture picture = ReadPicture(kept);
  ASSERT_TRUE(picture.ok);
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  const Drawn drawn = Compare(picture, 1);
  EXPECT_EQ(drawn.worstLine, 0);
  EXPECT_LE(drawn.meanOff, 6.0);
  EXPECT_EQ(ExifOf(kept), test_bytes::AsBytes(Exif(6)));
}

// A camera's portrait JPEG written as JPEG: the EXIF says the turned size
// and resolution, as the JFIF density does, and the thumbnail stored the
// old way is gone, with a note.
TEST(HostOrientation, TheWrittenExifSaysTheTurnedSizeAndResolution) {
  HostTestFolder folder;
  const std::wstring in = folder / L"camera.jpg", out = folder / L"camera-out.jpg";
  ASSERT_TRUE(WriteBytes(in, JpegWithExifs({CameraExif()}, true)));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadBytes(in, &bytes));
  ASSERT_EQ(ScanContainer(bytes.data(), bytes.size()).resolution.x, 300) << "the input's resolution is its EXIF's";
  const HostRun run = Apply(in, out, folder);
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_NE(run.err.find("turned upright (EXIF orientation 6); its EXIF thumbnail left out"), std::string::npos)
      << run.err;
  ASSERT_TRUE(ReadBytes(out, &bytes));
  const ContainerInfo info = ScanContainer(bytes.data(), bytes.size());
  EXPECT_EQ(info.width, static_cast<uint32_t>(kHeight));
  EXPECT_EQ(info.height, static_cast<uint32_t>(kWidth));
  EXPECT_EQ(info.resolution.x, 72) << "JFIF density across";
  EXPECT_EQ(info.resolution.y, 300) << "JFIF density down";
  const std::vector<uint8_t>& exif = info.metadata.exif;
  ASSERT_EQ(exif.size(), 120u) << "the thumbnail's directory and bytes, at the end, cut off";
  EXPECT_EQ(ExifNumber(exif, 8, 0x0112), 1);
  EXPECT_EQ(ExifNumber(exif, 8, 0x011A), 72) << "XResolution";
  EXPECT_EQ(ExifNumber(exif, 8, 0x011B), 300) << "YResolution";
  EXPECT_EQ(ExifNumber(exif, 90, 0xA002), kHeight) << "PixelXDimension";
  EXPECT_EQ(ExifNumber(exif, 90, 0xA003), kWidth) << "PixelYDimension";
  EXPECT_EQ(exif[8 + 2 + 5 * 12 + 3], 0) << "no link to a thumbnail's directory";
}

// A 10-byte EXIF (a header and an entry count) after a longer one whose
// bytes 10 to 21 are an orientation-6 entry: the scan keeps the last, which
// holds no orientation, so the picture is not turned.
TEST(HostOrientation, AShortExifAfterALongerOneIsNoOrientation) {
  HostTestFolder folder;
  const std::string header("MM\0*\0\0\0\x08\0\x01", 10);
  const std::string longer = header + std::string("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + std::string(4, '\0');
  ASSERT_EQ(FindExifOrientation(test_bytes::AsBytes(longer)).value, 6);
  const std::wstring in = folder / L"malformed.jpg", out = folder / L"malformed.png";
  ASSERT_TRUE(WriteBytes(in, JpegWithExifs({longer, header})));
  const HostRun run = Apply(in, out, folder);
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.err.find("turned upright"), std::string::npos) << run.err;
  const Picture picture = ReadPicture(out);
  ASSERT_TRUE(picture.ok);
  EXPECT_EQ(picture.width, kWidth);
  EXPECT_EQ(picture.height, kHeight);
  EXPECT_EQ(ExifOf(out), test_bytes::AsBytes(header));
}

}  // namespace
