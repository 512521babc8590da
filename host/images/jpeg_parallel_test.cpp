/*
 * Checks that decoding a JPEG in pieces gives the pixels djpeg gives for the whole file, and that
 * files unfit for cutting are refused and leave no picture. Test files come from the jpeg_test
 * encoder or from the host's WriteJpeg; some are then damaged in place, or split by PartsOf,
 * rearranged and joined again. Pieces calls the piecewise decoder directly, so a refusal shows,
 * while Read goes through ReadJpeg, whose answer has to stand whether or not the file can be cut.
 * Pixels are compared as packed blue, green, red, with djpeg run as a process of its own.
 */
#include "host/images/jpeg_parallel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "host/images/container.h"
#include "host/images/jpeg_reader.h"
#include "host/images/jpeg_writer.h"
#include "tests/support/jpeg_test_files.h"
#include "tests/support/jpeg_test_pictures.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::Colours;
using jpeg_test::Kind;

// What djpeg makes of the whole file in one pass, as blue, green, red; empty
// where it fails.
Bytes DjpegPixels(const Bytes& jpeg) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qrl-jpeg-parallel-" + std::to_string(getpid()) + ".jpg")).string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before djpeg opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                              static_cast<std::streamsize>(jpeg.size()));
  // If the pipe cannot be opened, the loop below reads nothing and the function returns an empty
  // result, as it does when djpeg writes nothing.
  FILE* pipe = popen(("'" + std::string(WZ_DJPEG) + "' -pnm '" + path + "' 2>/dev/null").c_str(), "r");
  Bytes pnm;
  uint8_t chunk[65536];
  for (size_t got; pipe != nullptr && (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) pnm.insert(pnm.end(), chunk, chunk + got);
  if (pipe != nullptr) pclose(pipe);
  std::remove(path.c_str());
  // "P5" or "P6", width, height, 255, one white-space byte: four fields.
  size_t at = 0;
  // Each turn skips white space and then one field, so after the fourth `at` stands on the
  // white-space byte that ends the header.
  for (int field = 0; field < 4 && at < pnm.size(); ++field) {
    while (at < pnm.size() && isspace(pnm[at])) ++at;
    while (at < pnm.size() && !isspace(pnm[at])) ++at;
  }
  // Steps over exactly one white-space byte: the pixels start right after it, and a first sample
  // such as 0x20 would be lost if white space were skipped in a loop.
  if (pnm.size() < 2 || ++at > pnm.size()) return {};
  const bool grey = pnm[1] == '5';
  Bytes bgr;
  // PNM stores red, green, blue, so the order is turned round; a grey sample is written three
  // times to match the host's 24-bit pictures.
  for (size_t i = at; i < pnm.size(); i += grey ? 1 : 3) {
    if (grey) bgr.insert(bgr.end(), {pnm[i], pnm[i], pnm[i]});
    if (!grey && i + 2 < pnm.size()) bgr.insert(bgr.end(), {pnm[i + 2], pnm[i + 1], pnm[i]});
  }
  return bgr;
}

// The first pixel where `image` differs from `expected`, or -1.
long FirstDifference(const Image& image, const Bytes& expected) {
  // Pictures of different sizes count as differing from the first pixel on, so a result of 0 can
  // also mean a wrong size.
  if (image.bgr.size() != expected.size()) return 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Three bytes make a pixel: a difference at byte 7 is reported as pixel 2.
    if (image.bgr[i] != expected[i]) return static_cast<long>(i / 3);
  }
  return -1;
}

// A failed write is recorded against the running test, but the bytes are still returned and the
// caller goes on with them.
Bytes HostJpeg(const Image& image, ChromaSubsampling subsampling, uint32_t mcuRowsPerStrip) {
  EncodeOptions options;
  options.format = OutputFormat::kJpeg;
  options.jpegSubsampling = subsampling;
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_TRUE(WriteJpeg(image, options, Resolution(), {}, StageProgress(), &bytes, &why, mcuRowsPerStrip)) << why;
  return bytes;
}

// Far above the largest picture here (1003 × 333, or 333999 pixels), so the limit plays no part
// unless a case passes its own.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

bool Pieces(const Bytes& jpeg, const JpegPieceOptions& options, Image* image, uint64_t maxPixels = kMaxPixels,
            const StageProgress& progress = StageProgress()) {
  return ReadJpegInPieces(jpeg.data(), jpeg.size(), maxPixels, options, progress, image);
}

// The reader as qrlhost calls it.
bool Read(const Bytes& jpeg, DecodedImage* decoded, std::string* why) {
  decoded->container = ScanContainer(jpeg.data(), jpeg.size());
  return ReadJpeg({jpeg.data(), jpeg.size(), kMaxPixels, StageProgress()}, decoded, why);
}

// The interval is counted in MCUs, not rows: 203 pixels at 4:2:0 are 13 MCUs of 16 across, so 13
// puts a marker after every row and 39 after every third. Zero leaves the markers out.
Kind Restarts(int lumaAcross, int lumaDown, int mcus, Colours colours = Colours::kYCbCr) {
  Kind kind;
  kind.colours = colours;
  kind.lumaAcross = lumaAcross;
  kind.lumaDown = lumaDown;
  kind.restartMcus = mcus;
  return kind;
}

TEST(JpegParallel, EveryPieceGivesDjpegsPixelsForTheWholeFile) {
  // MCUs: 8 × 8 at 4:4:4, 16 × 8 at 4:2:2, 16 × 16 at 4:2:0.
  const struct {
    const char* name;
    int32_t width, height;
    Kind kind;
    // A cut needs a restart marker that falls at the start of an MCU row. At 256 wide and 4:2:0 a
    // row is 16 MCUs, so intervals of 24 meet a row start every 48 MCUs, which is 3 rows. At 203
    // wide a row is 13 MCUs, so intervals of 20 first meet one after 260 MCUs, which is 20 rows,
    // and a height of 149 has only 10.
    bool cut;  // whether there are two places to cut
  } cases[] = {
      {"1 x 1", 1, 1, Restarts(2, 2, 1), false},
      {"one MCU row, 4:4:4", 203, 8, Restarts(1, 1, 1), false},
      {"one MCU row, 4:2:0", 203, 16, Restarts(2, 2, 1), false},
      {"two MCU rows, 4:4:4, intervals of one MCU", 203, 16, Restarts(1, 1, 1), true},
      {"4:4:4, intervals of one MCU", 203, 149, Restarts(1, 1, 1), true},
      {"4:2:2, intervals of part of a row", 203, 149, Restarts(2, 1, 5), true},
      {"4:2:0, intervals of part of a row", 203, 149, Restarts(2, 2, 5), true},
      {"4:2:0, intervals of one row", 203, 149, Restarts(2, 2, 13), true},
      {"4:2:0, intervals of three rows", 203, 149, Restarts(2, 2, 39), true},
      {"4:2:0, intervals of a row and a half", 256, 128, Restarts(2, 2, 24), true},
      {"4:4:4, intervals of one row, multiples of 8 and 16", 256, 128, Restarts(1, 1, 32), true},
      {"4:2:2, intervals of a row and a half", 256, 128, Restarts(2, 1, 48), true},
      {"4:2:0, a row and a half of an odd row: cut nowhere", 203, 149, Restarts(2, 2, 20), false},
      {"4:2:0, intervals of two rows, the last one row", 200, 170, Restarts(2, 2, 26), true},
      {"4:2:0, one row, an odd height", 99, 301, Restarts(2, 2, 7), true},
      {"4:2:2, wide and short", 1000, 37, Restarts(2, 1, 1), true},
      {"4:2:0, tall and thin", 17, 1000, Restarts(2, 2, 2), true},
      {"4:2:0, one interval longer than the picture", 203, 149, Restarts(2, 2, 1000), false},
      {"grey, intervals of part of a row", 203, 149, Restarts(1, 1, 3, Colours::kGrey), true},
      {"RGB, intervals of one row", 203, 149, Restarts(1, 1, 26, Colours::kRgb), true},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = jpeg_test::Encode(PhotographLike(c.width, c.height), c.kind);
    const Bytes expected = DjpegPixels(jpeg);
    // DjpegPixels gives nothing when djpeg fails; this stops the test there, before an empty
    // result is taken for the expected picture.
    ASSERT_EQ(expected.size(), 3 * static_cast<size_t>(c.width) * static_cast<size_t>(c.height)) << c.name;
    for (const JpegPieceOptions options : {JpegPieceOptions{3, 1}, JpegPieceOptions{2, 2}, JpegPieceOptions{1, 1}}) {
      Image image;
      const bool cut = Pieces(jpeg, options, &image);
      const std::string in = std::string(c.name) + ", " + std::to_string(options.cutsPerPiece) + " per piece";
      // With two cuts per piece, a file that has just two places to cut may come to a single
      // piece, so success is demanded with one cut per piece alone. Whenever pieces are decoded,
      // though, the pixels have to match.
      if (c.cut && options.cutsPerPiece == 1) EXPECT_TRUE(cut) << in;
      if (!c.cut) EXPECT_FALSE(cut) << in;
      if (cut) EXPECT_EQ(FirstDifference(image, expected), -1) << in;
      if (!cut) EXPECT_TRUE(image.bgr.empty()) << in;
    }
    // The reader has to succeed on the uncuttable files too, and with the same pixels, so the
    // route it takes must not show in its result.
    DecodedImage decoded;
    std::string why;
    ASSERT_TRUE(Read(jpeg, &decoded, &why)) << c.name << ": " << why;
    EXPECT_EQ(FirstDifference(decoded.image, expected), -1) << c.name << ", by the reader";
  }
}

TEST(JpegParallel, TheHostsOwnFilesAreCutAtTheirStrips) {
  const Image photo = PhotographLike(1003, 333);
  for (const ChromaSubsampling subsampling : {ChromaSubsampling::k444, ChromaSubsampling::k422, ChromaSubsampling::k420}) {
    for (const uint32_t mcuRows : {1u, 3u, 0u}) {  // 0: the writer's own strips
      const Bytes jpeg = HostJpeg(photo, subsampling, mcuRows);
      const Bytes expected = DjpegPixels(jpeg);
      for (const JpegPieceOptions options : {JpegPieceOptions{4, 1}, JpegPieceOptions{0, 0}}) {
        Image image;
        const std::string in = "subsampling " + std::to_string(static_cast<int>(subsampling)) + ", strips of " +
                               std::to_string(mcuRows) + " MCU rows, " + std::to_string(options.threads) + " threads";
        // hardware_concurrency gives 0 where the count is unknown. ReadJpegInPieces refuses that,
        // and also a single processor when the thread count is left to it, so the assertion below
        // would fail.
        if (options.threads == 0 && std::thread::hardware_concurrency() < 2) continue;  // read in one pass
        ASSERT_TRUE(Pieces(jpeg, options, &image)) << in;
        EXPECT_EQ(FirstDifference(image, expected), -1) << in;
      }
    }
  }
}

// The bytes of restart marker `n` (counting from 0) of `jpeg`.
size_t RestartMarker(const Bytes& jpeg, int n) {
  // The countdown stands last in the condition, so `n` drops at restart markers alone; a stuffed
  // 0xFF 0x00 does not count.
  for (size_t at = jpeg_test::FirstScanData(jpeg); at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7 && n-- == 0) return at;
  }
  ADD_FAILURE() << "no restart marker " << n;
  return 0;
}

TEST(JpegParallel, DamageInOnePieceIsJudgedByTheReadingInOnePass) {
  const Bytes jpeg = jpeg_test::Encode(PhotographLike(203, 149), Restarts(2, 2, 13));  // a marker after every row
  // Counted from 0, marker 4 is RST4, which closes the fifth of the ten MCU rows, and marker 5
  // closes the sixth. Between them lies one whole interval to damage.
  const size_t tenth = RestartMarker(jpeg, 4), sixth = RestartMarker(jpeg, 5);
  Bytes outOfTurn = jpeg, missing = jpeg, stuffed = jpeg, badCodes = jpeg, ended = jpeg;
  // 0xD7 stands where the cycle of eight calls for 0xD4.
  outOfTurn[tenth + 1] = 0xD7;
  missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(tenth), missing.begin() + static_cast<std::ptrdiff_t>(tenth) + 2);
  stuffed[tenth + 1] = 0x00;
  // Writing whole pairs keeps each 0xFF followed by its stuffed 0x00, so no marker arises by
  // chance, and the ten bytes left at either end keep the real markers intact. The data becomes a
  // run of one bits, which no JPEG Huffman code consists of. libjpeg merely warns of that, which
  // ends a piece but not the reading in one pass.
  for (size_t at = tenth + 10; at + 1 < sixth - 10; at += 2) badCodes[at] = 0xFF, badCodes[at + 1] = 0x00;
  ended[tenth + 20] = 0xFF, ended[tenth + 21] = 0xD9;
  const char* const corrupt = "the file is corrupt (a restart marker is out of turn)";
  const struct {
    const char* name;
    // The last case binds a temporary to this reference. Brace initialization of an aggregate
    // keeps it alive as long as the array; a constructor taking the reference would not.
    const Bytes& jpeg;
    const char* says;  // nullptr: a picture, the one djpeg gives
  } cases[] = {
      {"a restart marker out of turn", outOfTurn, corrupt},
      {"a restart marker missing", missing, corrupt},
      {"a restart marker turned into a stuffed 0xFF", stuffed, corrupt},
      {"an interval's data all invalid codes", badCodes, nullptr},
      {"an end-of-image marker inside an interval", ended, "the file is truncated"},
      {"cut before a restart marker", jpeg_test::CutBeforeARestart(jpeg), "the file is truncated"},
  };
  for (const auto& c : cases) {
    Image image;
    EXPECT_FALSE(Pieces(c.jpeg, {3, 1}, &image)) << c.name;
    EXPECT_TRUE(image.bgr.empty()) << c.name;
    DecodedImage decoded;
    std::string why;
    const bool read = Read(c.jpeg, &decoded, &why);
    if (c.says != nullptr) {
      EXPECT_FALSE(read) << c.name;
      EXPECT_EQ(why, c.says) << c.name;
    } else {
      ASSERT_TRUE(read) << c.name << ": " << why;
      EXPECT_EQ(FirstDifference(decoded.image, DjpegPixels(c.jpeg)), -1) << c.name;
    }
  }
}

TEST(JpegParallel, OtherFilesAndLimitsAreLeftToTheReadingInOnePass) {
  const Image photo = PhotographLike(203, 149);
  const struct {
    const char* name;
    Bytes jpeg;
    // The last case allows 30246 pixels, one fewer than the 30247 of a 203 × 149 picture, so the
    // limit is tested to the pixel.
    uint64_t maxPixels;
  } cases[] = {
      {"no restart markers", jpeg_test::Encode(photo, Restarts(2, 2, 0)), uint64_t{1} << 28},
      {"progressive, restart markers", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, true, false, 1}), uint64_t{1} << 28},
      {"arithmetic-coded, restart markers", jpeg_test::Encode(photo, {Colours::kYCbCr, 2, 2, false, true, 1}), uint64_t{1} << 28},
      {"CMYK, restart markers", jpeg_test::Encode(photo, {Colours::kCmyk, 1, 1, false, false, 1}), uint64_t{1} << 28},
      {"more pixels than allowed", jpeg_test::Encode(photo, Restarts(2, 2, 13)), 203 * 149 - 1},
  };
  for (const auto& c : cases) {
    Image image;
    EXPECT_FALSE(Pieces(c.jpeg, {3, 1}, &image, c.maxPixels)) << c.name;
    EXPECT_TRUE(image.bgr.empty()) << c.name;
  }
}

// A file as its header segments (each from its 0xFF), the scan's data and
// what follows it, to be put together again in another order.
struct Parts {
  std::vector<Bytes> headers;  // from after the start-of-image marker to the scan's header
  Bytes data, tail;            // the scan's data; from the marker after it to the end
  // The start-of-image marker is written here because PartsOf leaves it out of the headers.
  Bytes Joined() const {
    Bytes jpeg = {0xFF, 0xD8};
    for (const Bytes& header : headers) jpeg.insert(jpeg.end(), header.begin(), header.end());
    jpeg.insert(jpeg.end(), data.begin(), data.end());
    jpeg.insert(jpeg.end(), tail.begin(), tail.end());
    return jpeg;
  }
  // Finds the first segment with this marker. The pointer goes into `headers`, so inserting or
  // erasing segments there can invalidate it. Without a match the test fails, and the first
  // segment is returned so that callers need not handle null.
  Bytes* Header(uint8_t marker) {
    for (Bytes& header : headers) {
      if (header[1] == marker) return &header;
    }
    ADD_FAILURE() << "no segment " << int(marker);
    return &headers.front();
  }
};

// Walks the segments from just after the start-of-image marker until the scan's header has been
// taken. It relies on a well-formed file from the encoder, with no bytes between header segments
// and the end-of-image marker as its last two bytes.
Parts PartsOf(const Bytes& jpeg) {
  Parts parts;
  size_t at = 2;
  while (parts.headers.empty() || parts.headers.back()[1] != 0xDA) {
    // A segment's length counts its own two bytes but not the marker's two: a length of 17 makes a
    // segment of 19 bytes.
    const size_t end = at + 2 + static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    parts.headers.emplace_back(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  const size_t tail = jpeg.size() - 2;  // libjpeg's encoder ends the data with the end-of-image marker
  parts.data.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(tail));
  parts.tail.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(tail), jpeg.end());
  return parts;
}

TEST(JpegParallel, FilesWhoseMarkersAreOutOfPlaceAreNotCut) {
  const Bytes jpeg = jpeg_test::Encode(PhotographLike(203, 149), Restarts(2, 2, 13));
  Image image;
  // If the unchanged file were refused as well, the refusals below would prove nothing. It also
  // leaves a picture in `image`, which the first refusal then has to clear.
  ASSERT_TRUE(Pieces(jpeg, {3, 1}, &image)) << "the file the cases change";
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
  std::vector<std::pair<const char*, Parts>> cases;
  const auto add = [&](const char* name, const std::function<void(Parts*)>& change) {
    // Each case starts from a fresh split of the same file, so the changes do not add up.
    Parts parts = PartsOf(jpeg);
    change(&parts);
    cases.emplace_back(name, parts);
  };
  add("the restart interval defined after the scan", [](Parts* p) {
    // The segment is copied to the tail before it is erased, since Header could no longer find it
    // afterwards.
    p->tail.insert(p->tail.begin(), p->Header(0xDD)->begin(), p->Header(0xDD)->end());
    p->headers.erase(std::find(p->headers.begin(), p->headers.end(), *p->Header(0xDD)));
  });
  add("a comment between the scan's data and the end", [&](Parts* p) { p->tail.insert(p->tail.begin(), comment.begin(), comment.end()); });
  // The bytes go in front of the second segment's 0xFF, so they end up between the first segment
  // and the second.
  add("bytes between two header segments", [](Parts* p) { p->headers[1].insert(p->headers[1].begin(), {0x12, 0x34}); });
  // The position before the last is just ahead of the scan's header, which PartsOf puts last.
  // vector::insert copes with a value that lies in the same vector.
  add("a second frame header", [](Parts* p) { p->headers.insert(p->headers.end() - 1, *p->Header(0xC0)); });
  // Bytes 5 and 6 hold the height, after the marker, the length and the sample precision; zero
  // there means that a later segment gives it.
  add("a height left to a DNL segment", [](Parts* p) { (*p->Header(0xC0))[5] = 0, (*p->Header(0xC0))[6] = 0; });
  // Ten intervals have nine markers between them, RST0 to RST7 and RST0 again, so RST1 is next in
  // turn and wrong only in having no interval after it.
  add("a restart marker after the last interval", [](Parts* p) { p->data.insert(p->data.end(), {0xFF, 0xD1}); });
  add("bytes after the scan's data instead of its end", [](Parts* p) { p->tail = {0x00, 0x00}; });
  add("the scan of two components of three", [](Parts* p) {
    Bytes& scan = p->headers.back();
    // Drops the third component consistently: the length falls by the two bytes of its entry, the
    // count goes from 3 to 2, and the entry itself, at bytes 9 and 10, is erased below.
    scan[3] -= 2, scan[4] = 2;
    scan.erase(scan.begin() + 9, scan.begin() + 11);
  });
  for (const auto& [name, parts] : cases) {
    const Bytes changed = parts.Joined();
    EXPECT_FALSE(Pieces(changed, {3, 1}, &image)) << name;
    EXPECT_TRUE(image.bgr.empty()) << name;
  }
}

TEST(JpegParallel, ProgressRunsToTheWholePicture) {
  const Bytes jpeg = jpeg_test::Encode(PhotographLike(64, 400), Restarts(2, 2, 4));
  std::vector<uint64_t> heard;
  const StageProgress progress([&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, 64u * 400u);
    heard.push_back(done);
  });
  Image image;
  ASSERT_TRUE(Pieces(jpeg, {1, 1}, &image, kMaxPixels, progress));
  // ReadJpegInPieces itself reports the start and the end, so more than two calls mean that
  // something was heard while the pieces were decoded.
  ASSERT_GT(heard.size(), 2u);
  EXPECT_EQ(heard.front(), 0u);
  EXPECT_EQ(heard.back(), 64u * 400u);
  // Equal neighbours are allowed: the closing report may repeat a total already heard when the
  // last piece ended.
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
}

}  // namespace
