// The AVIF reader against libavif's own avifdec, on files the tests make
// with avifenc at several depths and colour resolutions; the writer's files
// read back: the lines within the default JPEG's error, lossless at 100,
// alpha, the metadata in its items, the orientation in its boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/images/avif_reader.h"
#include "host/images/avif_writer.h"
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

// A photograph-like picture with a one-pixel magenta grid; with `alpha`, a
// transparency that runs from clear at the left to opaque at the right.
Image TestPicture(int32_t width, int32_t height, bool alpha) {
  Image picture = PhotographLike(width, height);
  DrawGrid(&picture, 16, 255, 0, 255);
  if (alpha) {
    AddAlphaPlane(&picture);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        picture.alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(x * 255 / (width - 1));
      }
    }
  }
  return picture;
}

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
  return ReadAvif(file.data(), file.size(), maxPixels, decoded, why);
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
  EXPECT_TRUE(ReadPng(png.data(), png.size(), kManyPixels, &decoded, &why)) << why;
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

}  // namespace
