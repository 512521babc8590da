// The AVIF reader against libavif's own avifdec, on files the tests make
// with avifenc at several depths and colour resolutions; the writer's files
// read back: the lines within the default JPEG's error, lossless at 100,
// alpha, the metadata in its items, the orientation in its boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/images/avif_reader.h"
#include "host/images/avif_writer.h"
#include "host/images/container.h"
#include "host/images/exif.h"
#include "host/images/orientation.h"
#include "host/images/png_reader.h"
#include "host/images/png_writer.h"
#include "tests/support/image_bgra.h"
#include "tests/support/jpeg_test_pictures.h"
#include "tests/support/line_error.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kManyPixels = uint64_t{1} << 28;

std::string TempPath(const std::string& name) { return testing::TempDir() + "wzq-avif-" + name; }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's path: the scan, then the reader.
bool Decode(const Bytes& file, DecodedImage* decoded, std::string* why, uint64_t maxPixels = kManyPixels) {
  decoded->container = ScanContainer(file.data(), file.size());
  if (decoded->container.soundness != Soundness::kWhole) {
    *why = decoded->container.problem;
    return false;
  }
  if (decoded->container.sizeKnown && !CheckDecodedSize(decoded->container.width, decoded->container.height, maxPixels, why)) {
    return false;
  }
  EXPECT_EQ(decoded->container.container, Container::kAvif);
  return ReadAvif({file.data(), file.size(), maxPixels, StageProgress()}, decoded, why);
}

// A file made by avifenc (Debian's libavif-bin, not the host's writer) from
// `picture`, with its `options`; empty when it fails.
Bytes Avifenc(const Image& picture, const std::string& options, const std::string& name) {
  const std::string in = TempPath(name + ".png"), out = TempPath(name + ".avif");
  WriteFile(in, WritePng(picture, Resolution{}, {}, PngWriteOptions{}));
  std::remove(out.c_str());
  if (std::system(("avifenc -s 10 " + options + " '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()) != 0) return {};
  return ReadFile(out);
}

// What avifdec decodes the file to, as 8-bit pixels (its PNG read back by
// the host's PNG reader); an empty picture when it fails.
Image Avifdec(const Bytes& file, const std::string& name) {
  const std::string in = TempPath(name + "-dec.avif"), out = TempPath(name + "-dec.png");
  WriteFile(in, file);
  std::remove(out.c_str());
  if (std::system(("avifdec -d 8 -u bilinear '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()) != 0) return Image();
  const Bytes png = ReadFile(out);
  DecodedImage decoded;
  decoded.container = ScanContainer(png.data(), png.size());
  std::string why;
  EXPECT_TRUE(ReadPng({png.data(), png.size(), kManyPixels, StageProgress()}, &decoded, &why)) << why;
  return decoded.image;
}

// The largest difference between two pictures of alpha, and of a colour
// sample as it shows over black (weighted by its alpha): where a pixel is
// nearly clear, the colour a file keeps of it is barely kept at all.
// Also the mean difference.
int WorstDifference(const Image& a, const Image& b, double* mean = nullptr) {
  const Bytes x = BgraOf(a), y = BgraOf(b);
  int worst = x.size() == y.size() ? 0 : 255;
  double sum = 0;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const bool alpha = i % 4 == 3;
    const int shownX = alpha ? x[i] : (x[i] * x[i | 3] + 127) / 255, shownY = alpha ? y[i] : (y[i] * y[i | 3] + 127) / 255;
    worst = std::max(worst, std::abs(shownX - shownY));
    sum += std::abs(shownX - shownY);
  }
  if (mean) *mean = sum / static_cast<double>(std::max<size_t>(1, x.size()));
  return worst;
}

TEST(AvifReader, PixelsAreAvifdecsAtEveryDepthAndColourResolution) {
  const struct {
    const char* name;
    const char* options;
    bool alpha, subsampled;
    int depth;
  } cases[] = {
      {"8-bit 4:2:0", "-d 8 -y 420", false, true, 8},
      {"10-bit 4:2:2", "-d 10 -y 422", false, true, 10},
      {"12-bit 4:4:4", "-d 12 -y 444", false, false, 12},
      {"8-bit monochrome", "-d 8 -y 400", false, false, 8},
      {"10-bit 4:4:4 with alpha", "-d 10 -y 444", true, false, 10},
      {"8-bit 4:2:0, premultiplied alpha", "-d 8 -y 420 --premultiply", true, true, 8},
  };
  for (const auto& c : cases) {
    const Image picture = TestPicture(67, 45, c.alpha);
    const Bytes file = Avifenc(picture, c.options, "read");
    ASSERT_FALSE(file.empty()) << c.name << ": avifenc failed";
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Decode(file, &decoded, &why)) << c.name << ": " << why;
    const Image expected = Avifdec(file, "read");
    ASSERT_EQ(expected.width, 67) << c.name << ": avifdec failed";
    EXPECT_EQ(decoded.image.width, 67) << c.name;
    EXPECT_EQ(decoded.image.height, 45) << c.name;
    EXPECT_EQ(decoded.container.bitsPerChannel, c.depth) << c.name;
    EXPECT_EQ(decoded.image.alpha.empty(), !c.alpha) << c.name << ": an alpha plane only where a pixel is not opaque";
    // avifdec converts through libyuv where it can, the reader always
    // through libavif's own conversion (the same in every build): a step
    // or two apart at full colour resolution; with the colour halved, their
    // bilinear upsamplings differ at the one-pixel lines' edges.
    double mean = 0;
    const int worst = WorstDifference(decoded.image, expected, &mean);
    EXPECT_LE(worst, c.subsampled ? 32 : 2) << c.name << ", mean " << mean;
    EXPECT_LE(mean, c.subsampled ? 1.0 : 0.2) << c.name << ", worst " << worst;
    EXPECT_EQ(decoded.frames, 1u) << c.name;
  }
}

TEST(AvifReader, ASequenceGivesItsFirstFrameAndItsFrameCount) {
  const Image first = TestPicture(40, 30, false);
  Image second = first;
  DrawGrid(&second, 4, 0, 255, 0);
  const std::string a = TempPath("seq-a.png"), b = TempPath("seq-b.png"), out = TempPath("seq.avif");
  WriteFile(a, WritePng(first, Resolution{}, {}, PngWriteOptions{}));
  WriteFile(b, WritePng(second, Resolution{}, {}, PngWriteOptions{}));
  ASSERT_EQ(std::system(("avifenc -s 10 -l '" + a + "' '" + b + "' '" + b + "' '" + out + "' >/dev/null 2>&1").c_str()), 0);
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Decode(ReadFile(out), &decoded, &why)) << why;
  EXPECT_EQ(decoded.frames, 3u);
  EXPECT_EQ(decoded.image.bgr, first.bgr) << "the first frame, losslessly";
}

// The rotation and mirror boxes avifenc writes, as the picture a viewer
// shows: a mark put in the stored picture's top right-hand corner lands
// where the box's turn takes it.
TEST(AvifReader, RotationAndMirrorAreThePicturesOrientation) {
  Image stored;
  ResizeImage(&stored, 24, 16);
  PutPixel(&stored, 23, 0, 0, 0, 255);
  const struct {
    const char* options;
    int orientation;
    int32_t markX, markY;  // in the upright picture
  } cases[] = {
      {"", 1, 23, 0},
      {"--irot 1", 8, 0, 0},       // a quarter turn anticlockwise
      {"--irot 2", 3, 0, 15},      // half round
      {"--irot 3", 6, 15, 23},     // a quarter turn clockwise
      {"--imir 0", 4, 23, 15},     // top and bottom exchanged
      {"--imir 1", 2, 0, 0},       // left and right exchanged
      {"--irot 1 --imir 0", 5, 0, 23},
      {"--irot 3 --imir 0", 7, 15, 0},
  };
  for (const auto& c : cases) {
    const Bytes file = Avifenc(stored, std::string("-l ") + c.options, "turned");
    ASSERT_FALSE(file.empty()) << c.options;
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Decode(file, &decoded, &why)) << c.options << ": " << why;
    EXPECT_EQ(decoded.container.metadata.containerOrientation, c.orientation) << c.options;
    Image upright = decoded.image;
    Resolution resolution;
    TurnUpright(&upright, &resolution, &decoded.container.metadata);
    ASSERT_GT(upright.width, c.markX) << c.options;
    ASSERT_GT(upright.height, c.markY) << c.options;
    EXPECT_EQ(upright.Row(c.markY)[3 * c.markX + 2], 255) << c.options << ": the mark is elsewhere";
    EXPECT_EQ(decoded.container.metadata.containerOrientation, 1) << c.options << ": upright now";
  }
}

TEST(AvifReader, WhatCannotBeDecodedIsSaidInWords) {
  const Bytes file = Avifenc(TestPicture(64, 64, false), "-d 8 -y 420", "bad");
  ASSERT_FALSE(file.empty());
  Bytes cut = file;
  cut.resize(file.size() - 40);
  // The AV1 data zeroed; the size property claiming 100000 x 100000.
  const auto find = [&](const char* type) {
    return static_cast<size_t>(std::search(file.begin(), file.end(), type, type + 4) - file.begin());
  };
  Bytes zeroed = file;
  std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(find("mdat") + 4), zeroed.end(), 0);
  Bytes huge = file;
  for (const size_t at : {find("ispe") + 8, find("ispe") + 12}) {
    huge[at] = 0, huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;
  }
  const struct {
    const char* name;
    Bytes file;
    uint64_t maxPixels;
    const char* why;
  } cases[] = {
      {"larger than --max-pixels", file, 4095, "more than --max-pixels allows (4095)"},
      {"cut", cut, kManyPixels, "the file is truncated"},
      {"its AV1 data zeroed", zeroed, kManyPixels, "the file is corrupt (its AV1 picture cannot be decoded)"},
      {"claiming 100000 x 100000", huge, kManyPixels, "more than --max-pixels allows"},
  };
  for (const auto& c : cases) {
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(Decode(c.file, &decoded, &why, c.maxPixels)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  // libavif's own limit, which the scan's claimed size does not reach: the
  // reader alone, past the scan.
  DecodedImage decoded;
  std::string why;
  EXPECT_FALSE(ReadAvif({file.data(), file.size(), 4095, StageProgress()}, &decoded, &why));
  EXPECT_FALSE(why.empty());
}

Bytes Write(const Image& image, const EncodeOptions& options, const Metadata* metadata = nullptr) {
  Bytes bytes;
  std::string why;
  EXPECT_TRUE(WriteAvifFile({image, options, Resolution{}, metadata, StageProgress()}, &bytes, nullptr, &why)) << why;
  return bytes;
}

EncodeOptions Quality(int quality) {
  EncodeOptions options;
  options.format = OutputFormat::kAvif;
  options.jpegQuality = quality;
  options.qualityGiven = quality != 0;
  return options;
}

TEST(AvifWriter, TheDefaultQualityKeepsTheLinesWithinTheDefaultJpegsError) {
  const Image picture = TestPicture(320, 240, false);
  int jpegWorst = 0;
  double jpegMean = 0;
  JpegLineError(picture, ChromaSubsampling::k444, &jpegWorst, &jpegMean);
  int worst = 0;
  double mean = 0;
  // Measured at speed 8: off by at most 16 (mean 0.83) where the JPEG is
  // off by 20 (1.34); at 85, 17 (0.93); at 80, 34 (1.29), past the JPEG.
  const Bytes file = Write(picture, Quality(0));
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Decode(file, &decoded, &why)) << why;
  LineError(decoded.image, 16, &worst, &mean);
  EXPECT_LE(worst, jpegWorst) << "mean " << mean << "; JPEG: " << jpegWorst << ", " << jpegMean;
  EXPECT_LE(mean, jpegMean) << "worst " << worst << "; JPEG: " << jpegWorst << ", " << jpegMean;
  EXPECT_LE(WorstDifference(decoded.image, Avifdec(file, "default")), 2) << "avifdec reads it alike";
  // A lower quality is smaller; 100 is lossless.
  EXPECT_LT(Write(picture, Quality(60)).size(), file.size());
  ASSERT_TRUE(Decode(Write(picture, Quality(100)), &decoded, &why)) << why;
  EXPECT_EQ(decoded.image.bgr, picture.bgr) << "quality 100 is lossless";
}

TEST(AvifWriter, AlphaIsKeptExactlyAndHalfTheColourResolutionIsSmaller) {
  const Image picture = TestPicture(96, 64, true);
  const Bytes full = Write(picture, Quality(0));
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Decode(full, &decoded, &why)) << why;
  EXPECT_EQ(decoded.image.alpha, picture.alpha);
  EncodeOptions half = Quality(0);
  half.jpegSubsampling = ChromaSubsampling::k420;
  EXPECT_LT(Write(picture, half).size(), full.size());
}

TEST(AvifWriter, ProfileExifXmpAndAStoredOrientationGoIntoTheFile) {
  Metadata metadata;
  metadata.kinds = kColourProfile | kExif | kXmp;
  metadata.icc.assign(300, 0x42);
  // A little-endian TIFF structure whose one entry is the orientation 6.
  const std::string exif = std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  metadata.exif.assign(exif.begin(), exif.end());
  metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const Image picture = TestPicture(40, 24, false);
  const Bytes file = Write(picture, Quality(0), &metadata);
  const ContainerInfo info = ScanContainer(file.data(), file.size());
  ASSERT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  EXPECT_EQ(info.container, Container::kAvif);
  EXPECT_EQ(info.metadata.kinds, unsigned{kColourProfile | kExif | kXmp});
  EXPECT_TRUE(info.sizeKnown);
  EXPECT_EQ(info.width, 40u);
  EXPECT_EQ(info.height, 24u);
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Decode(file, &decoded, &why)) << why;
  EXPECT_EQ(decoded.container.metadata.icc, metadata.icc);
  EXPECT_EQ(decoded.container.metadata.exif, metadata.exif);
  EXPECT_EQ(decoded.container.metadata.xmp, metadata.xmp);
  EXPECT_EQ(decoded.container.metadata.containerOrientation, 6) << "the EXIF's orientation, as the boxes";
  // Without metadata, nothing of it.
  const Bytes bare = Write(picture, Quality(0));
  EXPECT_EQ(ScanContainer(bare.data(), bare.size()).metadata.kinds, 0u);
}

}  // namespace
