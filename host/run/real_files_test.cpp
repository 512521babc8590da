// Real PNG, JPEG, WebP and AVIF files through the whole run: the plan, the
// executor, the steps and the plug-in's desk, with the format table's codecs
// and the plug-in's own grid painter, to written files read back. (The shell
// test real_run_test.sh holds the same run's files against qrlhost.exe's.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/images/orientation.h"
#include "tests/support/real_run.h"

namespace {

using real_run::Picture;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A fresh folder under the temporary folder, removed by the test's end.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/qrl-real-run-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~Scratch() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

// What the run must make of an input: the picture as read, turned upright,
// laid over white where the output keeps no alpha, with the grid's pixels
// by the grid's own rule (not the row painter) in its colour.
Image Expected(const std::string& input, OutputFormat format) {
  DecodedImage decoded;
  std::string why;
  EXPECT_TRUE(Picture(input, &decoded, &why)) << why;
  TurnUpright(&decoded.image, &decoded.resolution, &decoded.container.metadata);
  Image& image = decoded.image;
  if (!FormatKeepsAlpha(format)) CompositeOnto(&image, Rgb{255, 255, 255});
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (!IsGridPixel(x, y, real_run::kGrid)) continue;
      uint8_t* pixel = image.Row(y) + 3 * static_cast<size_t>(x);
      pixel[0] = real_run::kGrid.blue, pixel[1] = real_run::kGrid.green, pixel[2] = real_run::kGrid.red;
    }
  }
  return image;
}

TEST(RealFiles, EachInputIsFilteredIntoEachFormatThroughTheRun) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string in = scratch.path + "/in";
  ASSERT_EQ(mkdir(in.c_str(), 0777), 0);
  std::string why;
  ASSERT_TRUE(real_run::MakeFixtures(in, &why)) << why;
  const std::vector<std::string> inputs = real_run::FilesIn(in);
  ASSERT_EQ(inputs.size(), 6u);
  for (const OutputFormat format : {OutputFormat::kPng, OutputFormat::kJpeg, OutputFormat::kWebp, OutputFormat::kAvif}) {
    const std::string out = scratch.path + "/" + FormatName(format);
    std::vector<std::string> lines;
    ASSERT_EQ(real_run::RunFolder(in, out, format, &lines), 0) << Joined(lines);
    EXPECT_EQ(lines.back(), "qrlhost: 6 written") << Joined(lines);
    for (const std::string& input : inputs) {
      const std::string output = out + "/" + input.substr(0, input.find('.')) + "." + CanonicalExtension(format);
      const Image expected = Expected(in + "/" + input, format);
      DecodedImage written;
      ASSERT_TRUE(Picture(output, &written, &why)) << why;
      const Image& image = written.image;
      ASSERT_EQ(image.width, expected.width) << output;
      ASSERT_EQ(image.height, expected.height) << output;
      const bool lossy = format == OutputFormat::kJpeg || format == OutputFormat::kAvif;
      if (!lossy) {  // lossless: every pixel, and the alpha
        EXPECT_TRUE(image.bgr == expected.bgr) << output;
        EXPECT_EQ(image.alpha, expected.alpha) << output;
        continue;
      }
      // The default JPEG (quality 95, full colour) and AVIF (quality 88,
      // full colour): within a few levels on average, everywhere and on the
      // grid's pixels (about 3 over these grainy pictures; a grid not drawn,
      // or drawn on the picture as stored rather than turned, is off by
      // tens). AVIF keeps the alpha exactly, JPEG none.
      double error = 0, lineError = 0;
      size_t linePixels = 0;
      for (size_t i = 0; i < image.bgr.size(); ++i) {
        const double off = std::abs(image.bgr[i] - expected.bgr[i]);
        error += off;
        const size_t pixel = i / 3;
        const int32_t x = static_cast<int32_t>(pixel % image.width), y = static_cast<int32_t>(pixel / image.width);
        if (IsGridPixel(x, y, real_run::kGrid)) lineError += off, linePixels += i % 3 == 0;
      }
      EXPECT_LT(error / static_cast<double>(image.bgr.size()), 5.0) << output;
      EXPECT_LT(lineError / static_cast<double>(3 * linePixels), 5.0) << output;
      if (format == OutputFormat::kJpeg) EXPECT_TRUE(image.alpha.empty()) << output;
      if (format == OutputFormat::kAvif) EXPECT_EQ(image.alpha, expected.alpha) << output;
    }
  }
}

// A file of a format this build does not read is one line naming it, and
// the summary counts it apart; a file named as an image that holds none is
// a failure in words; neither stops the others.
TEST(RealFiles, WhatThisBuildDoesNotReadIsNamedAndCounted) {
  Scratch scratch;
  const std::string in = scratch.path + "/in";
  ASSERT_EQ(mkdir(in.c_str(), 0777), 0);
  std::string why;
  ASSERT_TRUE(real_run::MakeFixtures(in, &why)) << why;
  const real_run::Bytes heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                                'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  ASSERT_TRUE(real_run::WriteFile(in + "/phone.heic", heic));
  const std::string text = "not a picture\n";
  ASSERT_TRUE(real_run::WriteFile(in + "/notes.png", real_run::Bytes(text.begin(), text.end())));
  std::vector<std::string> lines;
  EXPECT_EQ(real_run::RunFolder(in, scratch.path + "/out", OutputFormat::kPng, &lines), 1);
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("cannot read " + in + "/phone.heic: it is HEIC, which this build reads only through Windows' "
                                             "HEIF extension\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("cannot read " + in + "/notes.png: it is not an image"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "qrlhost: 6 written, 1 failed, 1 not read (HEIC)") << said;
}

}  // namespace
