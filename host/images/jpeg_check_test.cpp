#include "host/images/jpeg_check.h"

#include <gtest/gtest.h>

#include "host/images/container.h"

#include <vector>

#include "tests/support/jpeg_test_files.h"
#include "tests/support/jpeg_test_pictures.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::Colours;
using jpeg_test::Kind;

JpegDataAccount Account(const Bytes& jpeg) { return AccountJpegData(jpeg.data(), jpeg.size()); }

TEST(JpegSegmentWalk, DataTooShortForItsFrameIsCaughtFromTheSizesAlone) {
  const Image photo = PhotographLike(200, 150);
  const Bytes baseline = jpeg_test::Encode(photo, {});
  const Bytes progressive = jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true});
  const Bytes tiny = jpeg_test::Encode(PhotographLike(4, 3), {});
  const Bytes tinyProgressive = jpeg_test::Encode(PhotographLike(4, 3), {Colours::kYCbCr, 2, 2, true});
  // A flat picture with optimised Huffman tables: every block one 1-bit DC
  // code and a 1-bit end of block, the least data a sequential frame has.
  Image flat;
  ResizeImage(&flat, 256, 256);
  Kind optimised;
  optimised.quality = 75;
  optimised.optimize = true;
  const Bytes flatJpeg = jpeg_test::Encode(flat, optimised);
  const struct {
    const char* name;
    Bytes jpeg;
    bool tooShort;
  } cases[] = {
      {"whole, 4:4:4", baseline, false},
      {"whole, progressive 4:2:0", progressive, false},
      {"whole, 4 x 3", tiny, false},
      {"whole and flat: data at the least the frame takes", flatJpeg, false},
      {"cut after the first bytes of data", jpeg_test::CutAt(baseline, jpeg_test::FirstScanData(baseline) + 40), true},
      {"4 x 3 of data claiming 400 x 400", jpeg_test::Claiming(tiny, 400, 400), true},
      {"4 x 3 of data claiming 16000 x 16000", jpeg_test::Claiming(tiny, 16000, 16000), true},
      {"progressive, claiming 16000 x 16000", jpeg_test::Claiming(tinyProgressive, 16000, 16000), true},
      {"flat, claiming one row of blocks more", jpeg_test::Claiming(flatJpeg, 256, 264), true},
  };
  for (const auto& c : cases) EXPECT_EQ(JpegDataTooShort(Account(c.jpeg)), c.tooShort) << c.name;
  // The flat file sits between the bound in bits and the same number in
  // bytes: a bound that compared bytes with bits would refuse it.
  const JpegDataAccount least = Account(flatJpeg);
  EXPECT_GE(8 * least.dataBytes, least.leastBits);
  EXPECT_LT(8 * least.dataBytes, least.leastBits + 8 * 64) << "within a few bytes of the bound";
  EXPECT_LT(least.dataBytes, least.leastBits);
  EXPECT_LT(jpeg_test::Claiming(tiny, 16000, 16000).size(), 1000u) << "the bomb is a small file";
}

TEST(JpegSegmentWalk, EveryScanIsCounted) {
  const Image photo = PhotographLike(64, 48);
  Bytes garbageBetween = jpeg_test::ProgressiveOfEobRuns(64, 3);
  // Bytes before a marker, which a decoder skips with a warning.
  const size_t second = jpeg_test::FirstScanData(garbageBetween) + 8;
  ASSERT_EQ(garbageBetween[second], 0xFF);
  garbageBetween.insert(garbageBetween.begin() + static_cast<std::ptrdiff_t>(second), {0x12, 0x34, 0x56});
  const struct {
    const char* name;
    Bytes jpeg;
    uint32_t scans;
  } cases[] = {
      {"baseline", jpeg_test::Encode(photo, {}), 1},
      {"progressive 4:2:0 as libjpeg writes it", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true}), 10},
      {"one DC and 1800 AC scans", jpeg_test::ProgressiveOfEobRuns(64, 1800), 1801},
      {"bytes between two scans", garbageBetween, 4},
      {"not a JPEG", Bytes(100, 0xFF), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Account(c.jpeg).scans, c.scans) << c.name;
}

// Restart markers are part of a scan's data, every one of the eight: a file
// of twelve intervals (RST0 to RST7, then RST0 again) is whole to the
// container scan, and all of its data is counted.
TEST(JpegSegmentWalk, TheDataRunsOnThroughEveryRestartMarker) {
  const Bytes jpeg = jpeg_test::Encode(PhotographLike(64, 96), {Colours::kYCbCr, 1, 1, false, false, 1});
  size_t restarts = 0;
  for (size_t at = 0; at + 1 < jpeg.size(); ++at) restarts += jpeg[at] == 0xFF && jpeg[at + 1] == 0xD7;
  ASSERT_GE(restarts, 1u) << "the file has an RST7";
  const ContainerInfo info = ScanContainer(jpeg.data(), jpeg.size());
  EXPECT_EQ(info.soundness, Soundness::kWhole) << info.problem;
  const size_t data = jpeg_test::FirstScanData(jpeg);
  EXPECT_EQ(Account(jpeg).dataBytes, jpeg.size() - 2 - data) << "every byte up to the end-of-image marker";
}

// The starts of the file's start-of-scan segments.
std::vector<size_t> ScanStarts(const Bytes& jpeg) {
  std::vector<size_t> starts;
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA) starts.push_back(at);
    at += 2 + static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    if (marker == 0xDA) {
      while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) ++at;
    }
  }
  return starts;
}

// A file whose scans leave a coefficient undelivered: cut after any whole
// scan before the one that delivers the last of them, and closed again
// (spectral bands and successive approximation alike); the whole files,
// and sequential ones, are not.
TEST(JpegSegmentWalk, ScansThatLeaveACoefficientUndeliveredAreFound) {
  const Image photo = PhotographLike(64, 48);
  Kind scanPerComponent{Colours::kYCbCr, 2, 2};  // libjpeg's default 4:2:0
  scanPerComponent.quality = 75;
  scanPerComponent.scanPerComponent = true;
  const struct {
    const char* name;
    Bytes jpeg;
    size_t needed;  // scans that deliver every coefficient; 0: all of them
  } files[] = {
      {"progressive 4:2:0", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true}), 0},
      {"progressive grey", jpeg_test::Encode(photo, {Colours::kGrey, 1, 1, true}), 0},
      {"arithmetic-coded progressive", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true, true}), 0},
      {"one DC and two AC scans of the same band", jpeg_test::ProgressiveOfEobRuns(64, 2), 2},
      {"sequential, a scan for each component", jpeg_test::Encode(photo, scanPerComponent), 0},
  };
  for (const auto& f : files) {
    EXPECT_FALSE(Account(f.jpeg).scansMissing) << f.name << ", whole";
    const std::vector<size_t> starts = ScanStarts(f.jpeg);
    ASSERT_GE(starts.size(), 3u) << f.name;
    const size_t needed = f.needed == 0 ? starts.size() : f.needed;
    for (size_t i = 1; i <= starts.size() - 1; ++i) {
      Bytes cut(f.jpeg.begin(), f.jpeg.begin() + static_cast<std::ptrdiff_t>(starts[i]));
      cut.insert(cut.end(), {0xFF, 0xD9});
      EXPECT_EQ(Account(cut).scansMissing, i < needed) << f.name << ", cut before scan " << i + 1 << " of " << starts.size();
    }
  }
  EXPECT_FALSE(Account(jpeg_test::Encode(photo, {})).scansMissing) << "sequential";
  EXPECT_FALSE(Account(jpeg_test::Encode(photo, {Colours::kYCbCr, 1, 1, false, true})).scansMissing) << "arithmetic";
  EXPECT_TRUE(Account(jpeg_test::ProgressiveOfEobRuns(64, 0)).scansMissing) << "DC alone";
}

// The work of the scans: the blocks they visit, bounded by 32 times the
// frame's blocks where that is more than 2^26 visits.
TEST(JpegSegmentWalk, TheScansWorkIsBoundedByTheirBlocks) {
  const Image photo = PhotographLike(640, 480);
  const struct {
    const char* name;
    Bytes jpeg;
    bool tooLarge;
  } cases[] = {
      {"progressive 4:4:4 as libjpeg writes it", jpeg_test::Encode(photo, {Colours::kYCbCr, 1, 1, true}), false},
      {"progressive 4:2:0", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true}), false},
      {"64 x 64, 500 scans: few blocks in all", jpeg_test::ProgressiveOfEobRuns(64, 499), false},
      {"4096 x 4096, 256 scans: 2^26 visits", jpeg_test::ProgressiveOfEobRuns(4096, 255), false},
      {"4096 x 4096, 257 scans", jpeg_test::ProgressiveOfEobRuns(4096, 256), true},
  };
  for (const auto& c : cases) {
    const JpegDataAccount account = Account(c.jpeg);
    EXPECT_EQ(JpegScanWorkTooLarge(account), c.tooLarge) << c.name << ": " << account.scanBlocks << " visits of "
                                                         << account.frameBlocks << " blocks";
  }
  const JpegDataAccount libjpegs = Account(jpeg_test::Encode(photo, {Colours::kYCbCr, 1, 1, true}));
  EXPECT_EQ(libjpegs.frameBlocks, 3u * 80 * 60);
  EXPECT_LE(libjpegs.scanBlocks, 8 * libjpegs.frameBlocks) << "libjpeg's own script reads every block a few times";
}

}  // namespace
