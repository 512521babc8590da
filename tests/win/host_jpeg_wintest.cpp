// qrlhost's JPEG files under Wine: written by its own encoder, so that the
// quality, the subsampling and progression are what was asked and one-pixel
// lines keep their colour; the same bytes whatever the worker count; a
// picture encoded in strips decoded by the system to the pixels of the
// picture in one piece, and by qrlhost in pieces to those of libjpeg's one
// pass; and JPEG inputs whose data cannot cover their
// picture, or that hold more scans than any encoder writes, refused before
// decoding.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/images/jpeg_parallel.h"
#include "host/images/jpeg_writer.h"
#include "host_support.h"
#include "tests/support/jpeg_one_pass.h"
#include "tests/support/test_jpeg.h"

namespace {

// Like a photograph to a JPEG encoder: smooth shading and fine grain.
uint32_t PhotographLike(int x, int y) {
  uint32_t grain = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  grain ^= grain >> 13;
  const int noise = static_cast<int>((grain * 1103515245u >> 20) % 25) - 12;
  auto channel = [noise](double value) { return static_cast<uint32_t>(std::clamp(static_cast<int>(value) + noise, 0, 255)); };
  return 0xFF000000u | channel(128 + 90 * std::sin(x / 23.0 + y / 41.0)) << 16 |
         channel(128 + 80 * std::sin(x / 17.0 - y / 29.0 + 1)) << 8 | channel(110 + 70 * std::cos((x + y) / 37.0));
}

// The frame of a JPEG file: its marker (0xC0 baseline, 0xC2 progressive)
// and each component's sampling factors (across × 16 + down).
struct Frame {
  int marker = 0;
  std::vector<int> factors;
};

Frame FrameOf(const std::vector<uint8_t>& jpeg) {
  Frame frame;
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    const int marker = jpeg[at + 1];
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC2 && at + 2 + length <= jpeg.size()) {
      frame.marker = marker;
      for (int c = 0; c < jpeg[at + 9]; ++c) frame.factors.push_back(jpeg[at + 11 + 3 * c]);
      return frame;
    }
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return frame;
}

TEST(HostJpeg, QualitySubsamplingAndProgressionAreWhatWasAsked) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(240, 160, PhotographLike), ImageKind::kPng, false)));
  const struct {
    const wchar_t* output;
    std::vector<std::wstring> flags;
    int marker;
    std::vector<int> factors;
  } cases[] = {
      {L"q50.jpg", {L"--quality", L"50"}, 0xC0, {0x11, 0x11, 0x11}},
      {L"q80.jpg", {L"--quality=80"}, 0xC0, {0x11, 0x11, 0x11}},
      {L"default.jpg", {}, 0xC0, {0x11, 0x11, 0x11}},
      {L"q100.jpg", {L"--quality", L"100"}, 0xC0, {0x11, 0x11, 0x11}},
      {L"s422.jpg", {L"--subsampling", L"422"}, 0xC0, {0x21, 0x11, 0x11}},
      {L"s420.jpg", {L"--subsampling=420"}, 0xC0, {0x22, 0x11, 0x11}},
      {L"progressive.jpg", {L"--progressive", L"--subsampling", L"420"}, 0xC2, {0x22, 0x11, 0x11}},
  };
  std::vector<size_t> sizes;
  for (const auto& c : cases) {
    const std::wstring out = folder / c.output;
    std::vector<std::wstring> arguments = {L"apply", in, L"-o", out, L"--dir", folder.path()};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    const HostRun run = RunHost(arguments);
    const std::string name = Utf8(c.output);
    ASSERT_EQ(run.exitCode, 0u) << name << ": " << run.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(out, &bytes)) << name;
    const Frame frame = FrameOf(bytes);
    EXPECT_EQ(frame.marker, c.marker) << name;
    EXPECT_EQ(frame.factors, c.factors) << name;
    const Picture picture = ReadPicture(out);
    EXPECT_TRUE(picture.ok && picture.width == 240 && picture.height == 160) << name << ": the system must read it";
    sizes.push_back(bytes.size());
  }
  // Quality 50 < 80 < 95 < 100; at 95, 4:2:0 < 4:2:2 < 4:4:4.
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_LT(sizes[2], sizes[3]);
  EXPECT_LT(sizes[5], sizes[4]);
  EXPECT_LT(sizes[4], sizes[2]);
}

TEST(HostJpeg, OnePixelLinesKeepTheirColourAtTheDefaultQuality) {
  HostTestFolder folder;
  const Picture input = MakePicture(320, 240, PhotographLike);
  const std::wstring in = folder / L"photo.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(input, ImageKind::kPng, false)));
  const std::wstring out = folder / L"out.jpg";
  const HostRun run = RunHost({L"apply", in, L"-o", out, L"--cell", L"16", L"--colour", L"255,0,255", L"--dir", folder.path()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const Picture picture = ReadPicture(out);
  ASSERT_TRUE(picture.ok && picture.width == 320 && picture.height == 240);
  int worst = 0;
  double total = 0;
  int count = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x % 16 != 0 && y % 16 != 0) continue;
      const int magenta[3] = {255, 0, 255};  // blue, green, red
      for (int c = 0; c < 3; ++c) {
        const int off = std::abs(picture.At(x, y)[c] - magenta[c]);
        worst = std::max(worst, off);
        total += off;
        ++count;
      }
    }
  }
  // Measured under Wine: off by 20 at most and by 1.3 on average.
  EXPECT_LE(worst, 24);
  EXPECT_LE(total / count, 2.0);
}

TEST(HostJpeg, OneWorkerAndSeveralWriteTheSameJpegBytes) {
  HostTestFolder folder;
  const std::wstring in = folder / L"in";
  ASSERT_TRUE(CreateDirectoryW(in.c_str(), nullptr));
  for (int k = 0; k < 6; ++k) {
    const Picture picture = MakePicture(200 + 37 * k, 120 + 11 * k, PhotographLike);
    ASSERT_TRUE(WriteBytes(in + L"\\photo" + std::to_wstring(k) + (k % 2 ? L".png" : L".jpg"),
                           EncodePicture(picture, k % 2 ? ImageKind::kPng : ImageKind::kJpeg, false)));
  }
  const std::vector<std::vector<std::wstring>> choices = {{}, {L"--progressive", L"--subsampling", L"420"}};
  for (const auto& flags : choices) {
    const std::wstring one = folder / L"one", many = folder / L"many";
    RemoveTree(one);
    RemoveTree(many);
    std::vector<std::wstring> common = {L"apply", in, L"--format", L"jpeg", L"--dir", folder.path()};
    common.insert(common.end(), flags.begin(), flags.end());
    std::vector<std::wstring> first = common, second = common;
    first.insert(first.end(), {L"-d", one, L"-j", L"1"});
    second.insert(second.end(), {L"-d", many, L"-j", L"6"});
    const HostRun a = RunHost(first), b = RunHost(second);
    ASSERT_EQ(a.exitCode, 0u) << a.err;
    ASSERT_EQ(b.exitCode, 0u) << b.err;
    for (int k = 0; k < 6; ++k) {
      const std::wstring name = L"\\photo" + std::to_wstring(k) + L".jpg";
      std::vector<uint8_t> x, y;
      ASSERT_TRUE(ReadBytes(one + name, &x) && ReadBytes(many + name, &y)) << Utf8(name);
      EXPECT_GT(x.size(), 1000u) << Utf8(name);
      EXPECT_TRUE(x == y) << Utf8(name) << " differs between -j 1 and -j 6 (" << flags.size() << " flags)";
    }
  }
}

size_t ScanDataStart(const std::vector<uint8_t>& jpeg);

Image ImageOf(const Picture& picture) {
  Image image;
  ResizeImage(&image, picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) memcpy(image.Row(y) + 3 * static_cast<size_t>(x), picture.At(x, y), 3);
  }
  return image;
}

// The system's pixels of a JPEG file, blue, green, red.
std::vector<uint8_t> SystemPixels(const std::wstring& path, const std::vector<uint8_t>& jpeg, const std::string& name) {
  if (!WriteBytes(path, jpeg)) return {};
  const Picture picture = ReadPicture(path);
  EXPECT_TRUE(picture.ok) << name << ": the system must read it";
  std::vector<uint8_t> bgr;
  for (size_t i = 0; i < picture.bgra.size(); i += 4) bgr.insert(bgr.end(), &picture.bgra[i], &picture.bgra[i] + 3);
  return bgr;
}

// A picture of width × height to write in strips of `mcuRows` MCU rows.
struct StripSize {
  int width, height;
  uint32_t mcuRows;
};

constexpr ChromaSubsampling kEverySubsampling[] = {ChromaSubsampling::k444, ChromaSubsampling::k422,
                                                   ChromaSubsampling::k420};

// The photograph-like picture of `size` and the options that write it as a
// JPEG in `subsampling`, with a name for messages.
struct StripCase {
  std::string name;
  Image image;
  EncodeOptions options;
};

StripCase StripCaseOf(const StripSize& size, ChromaSubsampling subsampling) {
  StripCase c;
  c.name = std::to_string(size.width) + "x" + std::to_string(size.height) + " subsampling " +
           std::to_string(static_cast<int>(subsampling));
  c.image = ImageOf(MakePicture(size.width, size.height, PhotographLike));
  c.options.format = OutputFormat::kJpeg;
  c.options.jpegSubsampling = subsampling;
  return c;
}

// The writer's strips as the system decodes them: the pixels of the picture
// in one piece, for sizes that are and are not whole strips and whole MCU
// rows, in every subsampling.
TEST(HostJpeg, TheSystemDecodesStripsToThePixelsOfOnePiece) {
  HostTestFolder folder;
  const StripSize sizes[] = {{1, 1, 1}, {9, 16, 1}, {17, 33, 1}, {40, 47, 3}, {100, 7, 1}, {301, 123, 3}, {257, 255, 2}};
  for (const ChromaSubsampling subsampling : kEverySubsampling) {
    for (const auto& size : sizes) {
      const StripCase c = StripCaseOf(size, subsampling);
      std::vector<uint8_t> whole, strips;
      std::string why;
      ASSERT_TRUE(WriteJpeg(c.image, c.options, {}, {}, StageProgress(), &whole, &why, UINT32_MAX)) << c.name << ": " << why;
      ASSERT_TRUE(WriteJpeg(c.image, c.options, {}, {}, StageProgress(), &strips, &why, size.mcuRows)) << c.name << ": " << why;
      const std::vector<uint8_t> fromWhole = SystemPixels(folder / L"whole.jpg", whole, c.name);
      EXPECT_EQ(fromWhole.size(), 3 * c.image.Pixels()) << c.name;
      EXPECT_TRUE(SystemPixels(folder / L"strips.jpg", strips, c.name) == fromWhole) << c.name;
    }
  }
}

// The writer's strips read back in pieces on Windows' threads, by the static
// libjpeg-turbo of qrlhost.exe: the pixels of its own one pass over the
// file, in every subsampling, a piece to each place to cut and a few.
TEST(HostJpeg, StripsAreReadInPiecesToThePixelsOfOnePass) {
  const StripSize sizes[] = {{17, 33, 1}, {301, 123, 3}, {257, 255, 2}, {640, 480, 0}};
  for (const ChromaSubsampling subsampling : kEverySubsampling) {
    for (const auto& size : sizes) {
      const StripCase c = StripCaseOf(size, subsampling);
      std::vector<uint8_t> jpeg;
      std::string why;
      ASSERT_TRUE(WriteJpeg(c.image, c.options, {}, {}, StageProgress(), &jpeg, &why, size.mcuRows)) << c.name << ": " << why;
      Image onePass;
      ASSERT_TRUE(jpeg_one_pass::Decode(jpeg.data(), jpeg.size(), UINT32_MAX, &onePass)) << c.name;
      for (const JpegPieceOptions pieceOptions : {JpegPieceOptions{4, 1}, JpegPieceOptions{0, 0}}) {
        if (pieceOptions.threads == 0 && std::thread::hardware_concurrency() < 2) continue;  // read in one pass
        Image pieces;
        ASSERT_TRUE(ReadJpegInPieces(jpeg.data(), jpeg.size(), UINT32_MAX, pieceOptions, StageProgress(), &pieces))
            << c.name << ", " << pieceOptions.threads << " threads";
        EXPECT_TRUE(pieces.bgr == onePass.bgr) << c.name << ", " << pieceOptions.threads << " threads";
      }
    }
  }
}

// qrlhost's own JPEG of a picture of several strips, on every processor and
// with one worker of a batch: the same bytes, which the system decodes to
// the pixels of qrlhost's lossless output encoded in one piece.
TEST(HostJpeg, ALargePictureIsWrittenInStripsAsInOnePiece) {
  HostTestFolder folder;
  const int width = 1500, height = 1100;
  ASSERT_LT(JpegStripMcuRows(width, ChromaSubsampling::k444) * 8 * 3, static_cast<uint32_t>(height));
  const std::wstring in = folder / L"photo.png";
  ASSERT_TRUE(WriteBytes(in, EncodePicture(MakePicture(width, height, PhotographLike), ImageKind::kPng, false)));
  ASSERT_TRUE(CopyFileW(in.c_str(), (folder / L"copy.png").c_str(), TRUE));
  const std::wstring lossless = folder / L"lossless.png", single = folder / L"single.jpg", batch = folder / L"batch";
  for (const auto& arguments : std::vector<std::vector<std::wstring>>{
           {L"apply", in, L"-o", lossless, L"--dir", folder.path()},
           {L"apply", in, L"-o", single, L"--dir", folder.path()},
           {L"apply", in, folder / L"copy.png", L"-d", batch, L"--format", L"jpeg", L"-j", L"2", L"--dir", folder.path()}}) {
    const HostRun run = RunHost(arguments);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
  }
  std::vector<uint8_t> fromSingle, fromBatch;
  ASSERT_TRUE(ReadBytes(single, &fromSingle));
  ASSERT_TRUE(ReadBytes(batch + L"\\photo.jpg", &fromBatch));
  EXPECT_TRUE(fromSingle == fromBatch) << "every processor and a batch worker's share write different bytes";
  int restarts = 0;
  for (size_t at = ScanDataStart(fromSingle); at + 1 < fromSingle.size(); ++at) {
    restarts += fromSingle[at] == 0xFF && fromSingle[at + 1] >= 0xD0 && fromSingle[at + 1] <= 0xD7;
  }
  EXPECT_GE(restarts, 3) << "not written in strips";

  const Picture filtered = ReadPicture(lossless);
  ASSERT_TRUE(filtered.ok && filtered.width == width && filtered.height == height);
  EncodeOptions options;
  options.format = OutputFormat::kJpeg;
  std::vector<uint8_t> whole;
  std::string why;
  ASSERT_TRUE(WriteJpeg(ImageOf(filtered), options, {}, {}, StageProgress(), &whole, &why, UINT32_MAX)) << why;
  EXPECT_TRUE(SystemPixels(folder / L"single-again.jpg", fromSingle, "qrlhost's") ==
              SystemPixels(folder / L"whole.jpg", whole, "one piece"));
}

// The file cut at `at` and closed with an end-of-image marker: whole as a
// list of segments, short of data.
std::vector<uint8_t> CutAndClosed(const std::vector<uint8_t>& jpeg, size_t at) {
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  if (cut.back() == 0xFF) cut.pop_back();
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  return cut;
}

// The same data under a frame header that claims width × height.
std::vector<uint8_t> Claiming(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t at = 2; at + 9 <= jpeg.size();) {
    if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2) {
      jpeg[at + 5] = static_cast<uint8_t>(height >> 8), jpeg[at + 6] = static_cast<uint8_t>(height);
      jpeg[at + 7] = static_cast<uint8_t>(width >> 8), jpeg[at + 8] = static_cast<uint8_t>(width);
      break;
    }
    at += 2 + static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  return jpeg;
}

size_t ScanDataStart(const std::vector<uint8_t>& jpeg) {
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    if (jpeg[at + 1] == 0xDA) return at + 2 + length;
    at += 2 + length;
  }
  return jpeg.size();
}

TEST(HostJpeg, InputsWhoseDataCannotCoverThePictureAreTruncated) {
  HostTestFolder folder;
  // The system's encoder (baseline, 4:2:0) and qrlhost's own (4:4:4,
  // progressive on request) make the inputs.
  const std::vector<uint8_t> photo = EncodePicture(MakePicture(640, 480, PhotographLike), ImageKind::kJpeg, false);
  const std::wstring source = folder / L"source.png";
  ASSERT_TRUE(WriteBytes(source, EncodePicture(MakePicture(640, 480, PhotographLike), ImageKind::kPng, false)));
  const std::wstring progressiveFile = folder / L"progressive.jpg";
  ASSERT_EQ(RunHost({L"apply", source, L"-o", progressiveFile, L"--progressive", L"--dir", folder.path()}).exitCode, 0u);
  std::vector<uint8_t> progressive;
  ASSERT_TRUE(ReadBytes(progressiveFile, &progressive));
  const std::vector<uint8_t> tiny = EncodePicture(MakePicture(4, 3, PhotographLike), ImageKind::kJpeg, false);
  const std::vector<uint8_t> bomb = Claiming(tiny, 16000, 16000);
  ASSERT_LT(bomb.size(), 1000u);
  const size_t data = ScanDataStart(photo);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"scan data cut at half, EOI appended", CutAndClosed(photo, data + (photo.size() - data) / 2)},
      {"progressive, cut at half, EOI appended", CutAndClosed(progressive, progressive.size() / 2)},
      {"data of 4 x 3 claiming 400 x 400", Claiming(tiny, 400, 400)},
      {"data of 4 x 3 claiming 16000 x 16000", bomb},
  };
  for (const auto& c : cases) {
    const std::wstring in = folder / L"cut.jpg";
    const std::wstring out = folder / L"out.png";
    ASSERT_TRUE(WriteBytes(in, c.bytes)) << c.name;
    const HostRun run = RunHostFromShell({L"apply", in, L"-o", out, L"--dir", folder.path()}, "ja_JP.UTF-8");
    EXPECT_EQ(run.exitCode, 1u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("cannot read " + Utf8(in) + ": the file is truncated"), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_FALSE(GetFileAttributesW(out.c_str()) != INVALID_FILE_ATTRIBUTES) << c.name << ": an output was written";
    // 16000 x 16000 decoded would be 1 GB; the whole Wine process stays far
    // below even a tenth of it.
    ASSERT_GT(run.peakKilobytes, 0) << "no memory figure";
    EXPECT_LT(run.peakKilobytes, 100 * 1024) << c.name << ": kB at peak";
  }
  // The whole files are read as they are.
  ASSERT_TRUE(WriteBytes(folder / L"whole.jpg", photo));
  for (const std::wstring& whole : {folder / L"whole.jpg", progressiveFile}) {
    const HostRun run = RunHost({L"apply", whole, L"-o", folder / L"whole.png", L"-y", L"--dir", folder.path()});
    EXPECT_EQ(run.exitCode, 0u) << Utf8(whole) << ": " << run.err;
  }
}

// A 4096 × 4096 grey progressive file of 100 KB: one DC scan and 1800 AC
// scans of end-of-band runs, each of which a decoder would read over all
// 262144 blocks. Refused from the count of its scans, before the picture
// is allocated.
TEST(HostJpeg, AProgressiveFileOfThousandsOfScansIsRefusedInWords) {
  HostTestFolder folder;
  const std::wstring in = folder / L"scans.jpg";
  const std::vector<uint8_t> bomb = test_jpeg::ProgressiveOfEobRuns(4096, 1800);
  ASSERT_LT(bomb.size(), 110u << 10);
  ASSERT_TRUE(WriteBytes(in, bomb));
  const HostRun run = RunHostFromShell({L"apply", in, L"-o", folder / L"out.png", L"--dir", folder.path()}, "ja_JP.UTF-8");
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("cannot read " + Utf8(in) + ": it has 1801 scans, more than the 500 qrlhost reads"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"scans.jpg"});
  ASSERT_GT(run.peakKilobytes, 0) << "no memory figure";
  EXPECT_LT(run.peakKilobytes, 100 * 1024) << "kB at peak: the 16 MB picture was not allocated either";
}

}  // namespace
