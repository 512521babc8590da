// qrlhost's own PNG writer as the system's decoder sees it: pictures large
// enough for many strips, with and without alpha, at several levels, read
// back exactly; the same bytes whether one image has every processor or a
// batch shares them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_support.h"
#include "plugin/grid.h"
#include "settings/settings.h"

namespace {

// Unsigned multiplication wraps, so a pixel's value is the same on each run, and the shifts carry
// high bits down into the low ones that the callers take by % 13 and & 0xFF.
uint32_t Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

// Smooth colour with grain, as a photograph; every alpha.
uint32_t GrainyTranslucent(int x, int y) {
  // The grain runs from 0 to 12.
  const uint32_t grain = Hash(x, y) % 13;
  // Alpha is in the top byte, then red, green and blue, the order MakePicture expects. At x = 70,
  // y = 50 red and green are both 10 plus the grain, and blue is 120 / 11 = 10. Alpha comes from
  // the hash with its arguments swapped, so it does not simply follow the grain.
  return (Hash(y, x) & 0xFF) << 24 | ((x / 7 + grain) & 0xFF) << 16 | ((y / 5 + grain) & 0xFF) << 8 |
         ((x + y) / 11 & 0xFF);
}

uint32_t GrainyOpaque(int x, int y) { return 0xFF000000u | (GrainyTranslucent(x, y) & 0xFFFFFFu); }

TEST(HostPng, LargePicturesReadBackExactlyAtEveryLevel) {
  HostTestFolder folder;
  const struct {
    const char* name;
    uint32_t (*pixel)(int, int);
    bool alpha;
    uint8_t colourType;  // what IHDR must say: 2 RGB, 6 RGBA
  } pictures[] = {{"RGBA", GrainyTranslucent, true, 6}, {"RGB", GrainyOpaque, false, 2}};
  for (const auto& p : pictures) {
    const Picture picture = MakePicture(1500, 1100, p.pixel);
    const std::wstring in = folder / L"in.png";
    ASSERT_TRUE(WriteBytes(in, EncodePicture(picture, ImageKind::kPng, p.alpha))) << p.name;
    // The input is read back through the decoder, so the output is compared with what the system
    // sees in the file.
    const Picture input = ReadPicture(in);
    ASSERT_TRUE(input.ok) << p.name;
    // Filled in the order of the level list, since the size checks after the loop go by position.
    // An ASSERT that fails leaves the test before they index it.
    std::vector<size_t> sizes;
    for (const wchar_t* level : {L"0", L"", L"9"}) {
      const std::string name = std::string(p.name) + " level " + (*level ? Utf8(level) : "default");
      const std::wstring out = folder / L"out.png";
      // Without this, a run that wrote nothing could pass on the file left by the level before.
      DeleteFileW(out.c_str());
      std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path()};
      if (*level) arguments.insert(arguments.end(), {L"--png-level", level});
      const HostRun run = RunHost(arguments);
      ASSERT_EQ(run.exitCode, 0u) << name << ": " << run.err;
      EXPECT_TRUE(DecodesAs(out, ImageKind::kPng)) << name;
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(ReadBytes(out, &bytes)) << name;
      // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4). The
      // colour type follows width, height and depth: 8 + 8 + 4 + 4 + 1 = 25.
      ASSERT_GT(bytes.size(), 33u) << name;
      EXPECT_EQ(bytes[25], p.colourType) << name << ": IHDR's colour type";
      sizes.push_back(bytes.size());
      ExpectGridKeepingAlpha(input, ReadPicture(out), name);
    }
    EXPECT_GT(sizes[0], sizes[1]) << p.name << ": level 0 stores, so it is the largest";
    EXPECT_GE(sizes[1], sizes[2]) << p.name << ": level 9 is no larger than the default";
  }
}

TEST(HostPng, OneImageAndABatchOfThemWriteTheSameBytes) {
  HostTestFolder folder;
  const Picture picture = MakePicture(1200, 1500, GrainyTranslucent);
  const std::wstring inputs = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(inputs.c_str(), nullptr));
  // Encoded once, so the three inputs are equal byte for byte and one output can stand as the
  // reference for all.
  const std::vector<uint8_t> encoded = EncodePicture(picture, ImageKind::kPng, true);
  for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) ASSERT_TRUE(WriteBytes(inputs + L"\\" + name, encoded));

  const std::wstring single = folder / L"single.png";
  const HostRun one = RunHost({L"apply", inputs + L"\\a.png", L"-o", single, L"--dir", folder.path()});
  ASSERT_EQ(one.exitCode, 0u) << one.err;
  std::vector<uint8_t> alone;
  ASSERT_TRUE(ReadBytes(single, &alone));
  for (const wchar_t* jobs : {L"1", L"3"}) {
    // Each job count gets a folder of its own, so the second batch meets no outputs of the first.
    const std::wstring out = folder / (std::wstring(L"out") + jobs);
    const HostRun batch = RunHost({L"apply", inputs, L"-d", out, L"-j", jobs, L"-q", L"--dir", folder.path()});
    ASSERT_EQ(batch.exitCode, 0u) << Utf8(jobs) << ": " << batch.err;
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(ReadBytes(out + L"\\" + name, &bytes)) << Utf8(name);
      // Compared inside EXPECT_TRUE so that a failure prints the names and not the contents of two
      // large vectors.
      EXPECT_TRUE(bytes == alone) << Utf8(name) << " with -j " << Utf8(jobs) << " differs from the single image's";
    }
  }
}

}  // namespace
