/*
 * Checks ReadJpeg on JPEG files made in memory, and CmykRowToBgr on single pixels. Read is the way
 * in for the file tests: it scans the container into the DecodedImage and then calls ReadJpeg,
 * which expects that scan to be there. Pixels are judged by DecodedBy, which hands the same bytes
 * to an outside program through two TempFiles and takes its PNM output back as blue, green, red.
 * Refusals are judged by their words, on files cut, patched or built to pass a limit.
 */
#include "host/images/jpeg_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/images/container.h"
#include "host/images/jpeg_check.h"
#include "tests/support/jpeg_test_files.h"
#include "tests/support/jpeg_test_pictures.h"
#include "host/images/stage_progress.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::Colours;
using jpeg_test::Kind;

// A file of the test's own in the temporary folder, removed afterwards.
class TempFile {
 public:
  // The process id keeps test programs running side by side apart; within one process the name
  // alone must tell files apart, as two objects of the same name would share one path.
  explicit TempFile(const std::string& name)
      : path_((std::filesystem::temp_directory_path() /
               ("qrl-jpeg-reader-" + std::to_string(getpid()) + "-" + name)).string()) {}
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A PNM file's pixels (P5 grey or P6 RGB, 8-bit) as blue, green, red.
bool ReadPnm(const std::string& path, int32_t* width, int32_t* height, Bytes* bgr) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  file >> magic >> *width >> *height >> maxValue;
  // Extraction stops right after the largest value, so the single whitespace byte that ends the
  // header is still unread; left there, it would shift every sample by one byte.
  file.get();
  // Two-byte samples (a largest value above 255) are refused here, because the size and the loop
  // below count one byte a sample.
  if (!file || (magic != "P5" && magic != "P6") || maxValue != 255) return false;
  const size_t channels = magic == "P5" ? 1 : 3;
  Bytes raw(channels * static_cast<size_t>(*width) * static_cast<size_t>(*height));
  file.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  // A file shorter than its header promises sets the stream's fail bit, so missing pixels are not
  // taken for black ones.
  if (!file) return false;
  bgr->resize(3 * static_cast<size_t>(*width) * static_cast<size_t>(*height));
  for (size_t p = 0; p < bgr->size() / 3; ++p) {
    // PNM holds red first, so channel c comes from 2 - c: blue (c = 0) of pixel 1 is raw[5]. Grey
    // has one sample a pixel, copied to all three channels.
    for (size_t c = 0; c < 3; ++c) (*bgr)[3 * p + c] = raw[channels * p + (channels == 1 ? 0 : 2 - c)];
  }
  return true;
}

// What an independent program makes of `jpeg`: `command` holds IN and OUT
// for the two files' paths.
Bytes DecodedBy(std::string command, const Bytes& jpeg, const std::string& name, int32_t* width, int32_t* height) {
  // Both objects must outlive the command and ReadPnm; their destructors remove the files on
  // return, so a name can be used again by the next call.
  TempFile in(name + ".jpg"), out(name + ".pnm");
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the command starts.
  std::ofstream(in.path(), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                   static_cast<std::streamsize>(jpeg.size()));
  // Only the first match is replaced, so IN and OUT must not turn up earlier in the command, for
  // instance in a program's path. A command without one of them makes replace throw
  // std::out_of_range. The quotes let the shell take paths with spaces.
  command.replace(command.find("IN"), 2, "'" + in.path() + "'");
  command.replace(command.find("OUT"), 3, "'" + out.path() + "'");
  Bytes bgr;
  // EXPECT rather than ASSERT, whose plain return does not compile in a function that returns a
  // value. After a failure the caller still gets whatever was read, possibly nothing.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(ReadPnm(out.path(), width, height, &bgr)) << command;
  return bgr;
}

const std::string kDjpeg = std::string("'") + WZ_DJPEG + "' -outfile OUT IN";
// The depth of 8 gives the largest value 255 that ReadPnm insists on, and the ppm: prefix sets the
// format whatever the file's extension.
const std::string kImageMagick = std::string("'") + WZ_IMAGEMAGICK + "' IN -depth 8 ppm:OUT";

bool Read(const Bytes& jpeg, DecodedImage* decoded, std::string* why, uint64_t maxPixels = uint64_t{1} << 28,
          const StageProgress& progress = StageProgress()) {
  // Must come before ReadJpeg, which takes the frame count and the resolution from this scan.
  decoded->container = ScanContainer(jpeg.data(), jpeg.size());
  return ReadJpeg({jpeg.data(), jpeg.size(), maxPixels, progress}, decoded, why);
}

TEST(JpegReader, EveryKindOfFrameGivesDjpegsPixelsBitForBit) {
  const Image photo = PhotographLike(203, 149);  // neither side a whole number of blocks
  const struct {
    const char* name;
    Bytes jpeg;
    bool imageMagickToo;  // a second, independent decoder: colour conversions of our own
  } cases[] = {
      {"baseline 4:4:4", jpeg_test::Encode(photo, {}), false},
      {"baseline 4:2:0", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2}), false},
      {"baseline 4:2:2", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 1}), false},
      {"progressive 4:2:0", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true}), false},
      {"progressive 4:4:4", jpeg_test::Encode(photo, {Colours::kYCbCr, 1, 1, true}), false},
      {"grey", jpeg_test::Encode(photo, {Colours::kGrey}), false},
      {"grey, progressive", jpeg_test::Encode(photo, {Colours::kGrey, 1, 1, true}), false},
      {"RGB (Adobe transform 0)", jpeg_test::Encode(photo, {Colours::kRgb}), false},
      {"restart markers after every row of blocks", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, false, false, 1}),
       false},
      {"arithmetic-coded 4:2:0", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, false, true}), false},
      {"arithmetic-coded, progressive", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true, true}), false},
      {"CMYK (Adobe, inverted)", jpeg_test::Encode(photo, {Colours::kCmyk}), true},
      {"YCCK", jpeg_test::Encode(photo, {Colours::kYcck, 2, 2}), true},
      {"YCCK, progressive", jpeg_test::Encode(photo, {Colours::kYcck, 2, 2, true}), true},
      {"one DC and 499 AC scans, the most that is read", jpeg_test::ProgressiveOfEobRuns(64, 499), false},
  };
  int number = 0;
  for (const auto& c : cases) {
    ASSERT_FALSE(c.jpeg.empty()) << c.name;
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Read(c.jpeg, &decoded, &why)) << c.name << ": " << why;
    EXPECT_TRUE(decoded.image.alpha.empty()) << c.name;
    EXPECT_EQ(decoded.frames, 1u) << c.name;
    // One number a case is enough for both decoders, since they run one after the other and
    // DecodedBy removes its files each time.
    const std::string name = std::to_string(++number);
    std::vector<std::string> decoders = {kDjpeg};
    if (c.imageMagickToo) decoders.push_back(kImageMagick);
    for (const std::string& decoder : decoders) {
      int32_t width = 0, height = 0;
      const Bytes expected = DecodedBy(decoder, c.jpeg, name, &width, &height);
      // The sides have to agree before the loop below indexes our picture by the size of the
      // expected one, hence ASSERT.
      ASSERT_EQ(decoded.image.width, width) << c.name << " by " << decoder;
      ASSERT_EQ(decoded.image.height, height) << c.name << " by " << decoder;
      // Counting the differences and keeping only the first gives one message a case instead of
      // one for each wrong byte.
      size_t differing = 0, first = expected.size();
      for (size_t i = 0; i < expected.size(); ++i) {
        if (decoded.image.bgr[i] == expected[i]) continue;
        if (differing++ == 0) first = i;
      }
      // The message is built only when the check fails, so `first` is then a real index and
      // bgr[first] is never read one past the end. Byte 301, for example, is reported as pixel
      // 100.
      EXPECT_EQ(differing, 0u) << c.name << " by " << decoder << ": first at pixel " << first / 3 << ", "
                               << int(decoded.image.bgr[first]) << " for " << int(expected[first]);
    }
  }
}

// Goes through all 65536 pairs of ink and black. For ink 128 and black 200 the product 25600 / 255
// is 100.39, so red must be 100. A tie cannot occur, 255 being odd, so the direction in which
// halves round does not matter.
TEST(JpegReader, CmykToColourIsRoundedInkTimesBlack) {
  for (uint32_t ink = 0; ink < 256; ++ink) {
    for (uint32_t black = 0; black < 256; ++black) {
      // Cyan varies while magenta and yellow sit at their extremes: green must stay 0 whatever the
      // black, and blue must equal the black itself.
      const uint8_t cmyk[4] = {static_cast<uint8_t>(ink), 0, 255, static_cast<uint8_t>(black)};
      uint8_t bgr[3] = {};
      CmykRowToBgr(cmyk, 1, bgr);
      ASSERT_EQ(bgr[2], std::lround(ink * black / 255.0)) << ink << " " << black;
      ASSERT_EQ(bgr[1], 0) << ink << " " << black;
      ASSERT_EQ(bgr[0], black) << ink << " " << black;
    }
  }
}

TEST(JpegReader, TheFilesStatementsComeFromItsScan) {
  Bytes jpeg = jpeg_test::Encode(PhotographLike(40, 30), {});
  // The offsets patched below hold only if the JFIF segment comes directly after the
  // start-of-image marker.
  ASSERT_EQ(jpeg[3], 0xE0);
  // Byte 13 is the density unit (1 is per inch), followed by two big-endian numbers: 0x012C is 300
  // and 0x0096 is 150. Different values across and down would show up a swap.
  jpeg[13] = 1, jpeg[14] = 0x01, jpeg[15] = 0x2C, jpeg[16] = 0x00, jpeg[17] = 0x96;  // 300 × 150 per inch
  DecodedImage decoded;
  std::string why;
  ASSERT_TRUE(Read(jpeg, &decoded, &why)) << why;
  EXPECT_EQ(decoded.resolution.unit, Resolution::Unit::kPerInch);
  EXPECT_EQ(decoded.resolution.x, 300);
  EXPECT_EQ(decoded.resolution.y, 150);
}

TEST(JpegReader, ProgressRunsToTheWholePictureInOrder) {
  const Image photo = PhotographLike(64, 200);
  // The progressive file is included because its several scans must still add up to one rising
  // count over the same total.
  for (const Bytes& jpeg : {jpeg_test::Encode(photo, {}), jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true})}) {
    std::vector<uint64_t> heard;
    uint64_t whole = 0;
    const StageProgress progress([&](uint64_t done, uint64_t total) {
      heard.push_back(done);
      whole = total;
    });
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Read(jpeg, &decoded, &why, uint64_t{1} << 28, progress)) << why;
    // The total is counted in pixels, 12800 here, not in rows or scans.
    EXPECT_EQ(whole, 64u * 200u);
    ASSERT_GT(heard.size(), 4u);
    EXPECT_EQ(heard.front(), 0u);
    EXPECT_EQ(heard.back(), whole);
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  }
}

// Where the file's `number`th scan starts (from 1).
size_t ScanStart(const Bytes& jpeg, int number) {
  int seen = 0;
  // Starts after the start-of-image marker and looks at bytes, not segments. Scan data cannot give
  // a false match, since a 0xFF there is followed by a stuffed zero or a restart marker, but a
  // segment's body holding these two bytes would be counted.
  for (size_t at = 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA && ++seen == number) return at;
  }
  ADD_FAILURE() << "no scan " << number;
  // The size is still a valid place to cut or insert, so callers go on without stepping outside
  // the vector while the test is already marked as failed.
  return jpeg.size();
}

// The file cut before its `number`th scan, its scans before whole, and
// closed with an end-of-image marker.
Bytes CutBeforeScan(const Bytes& jpeg, int number) {
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(ScanStart(jpeg, number)));
  // With the closing marker the file looks complete, so what is missing is whole scans and not the
  // end of one.
  cut.insert(cut.end(), {0xFF, 0xD9});
  return cut;
}

// Libjpeg reads past a comment of length 0, where the segment walk stops:
// one before the third scan hides every scan after the second (which
// deliver every coefficient) from the walk, and only the decoder's own guard
// counts them.
TEST(JpegReader, TheDecodersOwnGuardCountsScansTheWalkCannot) {
  // The DC scan counts too: 499 AC scans make the 500 still allowed, 500 make one too many.
  for (const int acScans : {499, 500}) {
    Bytes jpeg = jpeg_test::ProgressiveOfEobRuns(64, acScans);
    const size_t third = ScanStart(jpeg, 3);
    // A segment's length includes its own two bytes, so 0 is impossible and JpegSegments::Next
    // stops with kImpossibleLength.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(third), {0xFF, 0xFE, 0x00, 0x00});
    // Without this the test could pass for the wrong reason, the walk itself having counted the
    // scans.
    ASSERT_EQ(AccountJpegData(jpeg.data(), jpeg.size()).scans, 2u) << "the walk stops at the comment";
    DecodedImage decoded;
    std::string why;
    const bool read = Read(jpeg, &decoded, &why);
    if (acScans == 499) {
      EXPECT_TRUE(read) << "500 scans: " << why;
      EXPECT_EQ(decoded.image.width, 64);
    } else {
      EXPECT_FALSE(read) << "501 scans";
      // The wording shows who refused: the walk knows the full count and says "it has 501 scans",
      // whereas the guard only knows that the limit was passed.
      EXPECT_EQ(why, "it has more than 500 scans, more than the 500 qrlhost reads (a progressive JPEG has about ten)");
    }
  }
}

TEST(JpegReader, FilesThatCannotMakeTheirWholePictureAreRefusedInWords) {
  const Image photo = PhotographLike(200, 150);
  const Bytes baseline = jpeg_test::Encode(photo, {});
  const Bytes subsampled = jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2});
  const Bytes progressive = jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true});
  const Bytes restarts = jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, false, false, 1});
  const Bytes tiny = jpeg_test::Encode(PhotographLike(4, 3), {});
  Bytes twelveBits = tiny;  // the same frame saying 12 bits a sample
  // Steps from marker to marker: two marker bytes plus the length, which covers itself. A JFIF
  // segment of length 16 at 2 leads to 20. In the frame header the byte after the length, at + 4,
  // is the sample precision.
  for (size_t at = 2; at + 4 < twelveBits.size(); at += 2 + static_cast<size_t>(twelveBits[at + 2] << 8 | twelveBits[at + 3])) {
    if (twelveBits[at + 1] == 0xC0) twelveBits[at + 4] = 12;
  }
  // The scan limits come in two kinds: a small picture may have 500 scans, as the pixel test
  // shows, but a 4096 x 4096 one is refused at 257, because each scan goes over the whole picture
  // again.
  const struct {
    const char* name;
    Bytes jpeg;
    const char* says;
  } cases[] = {
      {"cut at half, 4:4:4", jpeg_test::CutAtHalf(baseline), "the file is truncated"},
      {"cut at half, 4:2:0", jpeg_test::CutAtHalf(subsampled), "the file is truncated"},
      {"cut at half, progressive", jpeg_test::CutAtHalf(progressive), "the file is truncated"},
      {"cut at half, restart markers", jpeg_test::CutAtHalf(restarts), "the file is truncated"},
      {"cut before a restart marker", jpeg_test::CutBeforeARestart(restarts), "the file is truncated"},
      {"cut without an end-of-image marker", Bytes(baseline.begin(), baseline.end() - 300), "the file is truncated"},
      {"4 x 3 of data claiming 16000 x 16000", jpeg_test::Claiming(tiny, 16000, 16000), "the file is truncated"},
      {"a restart marker out of turn", jpeg_test::RestartOutOfTurn(restarts),
       "the file is corrupt (a restart marker is out of turn)"},
      {"12 bits per sample", twelveBits, "the file is corrupt or uses a variant qrlhost cannot decode (Unsupported JPEG data precision 12)"},
      {"two unnamed colour components", jpeg_test::Encode(photo, {Colours::kTwoUnnamed}),
       "the file is corrupt or uses a variant qrlhost cannot decode (Unsupported color conversion request)"},
      {"one DC and 500 AC scans", jpeg_test::ProgressiveOfEobRuns(64, 500),
       "it has 501 scans, more than the 500 qrlhost reads (a progressive JPEG has about ten)"},
      {"4096 x 4096, one DC and 1800 AC scans", jpeg_test::ProgressiveOfEobRuns(4096, 1800), "it has 1801 scans"},
      {"4096 x 4096, one DC and 256 AC scans", jpeg_test::ProgressiveOfEobRuns(4096, 256),
       "its 257 scans read its picture 257 times over, more than the 32 qrlhost reads of a large picture"},
      {"progressive, cut after a whole scan and closed", CutBeforeScan(progressive, 4),
       "the file is truncated (its last scans are missing)"},
  };
  for (const auto& c : cases) {
    DecodedImage decoded;
    std::string why;
    EXPECT_FALSE(Read(c.jpeg, &decoded, &why)) << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // `says` may leave out the end of a long reason.
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << c.name << ": " << why;
    EXPECT_TRUE(decoded.image.bgr.empty()) << c.name << ": the picture is let go";
  }
  DecodedImage decoded;
  std::string why;
  // The file is whole and one pixel over the limit, 30000 against 29999, so nothing but the limit
  // can refuse it.
  EXPECT_FALSE(Read(baseline, &decoded, &why, 200 * 150 - 1));
  // The two escaped bytes are the multiplication sign in UTF-8; the space after them also ends the
  // hex escape, which would otherwise swallow the digits.
  EXPECT_EQ(why, "it is 200 \xC3\x97 150 pixels (30000), more than --max-pixels allows (29999)");
}

}  // namespace
