#include "host/images/jpeg_writer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/images/jpeg_errors.h"
#include "host/images/container.h"
#include "host/images/stage_progress.h"
#include "tests/support/jpeg_test_pictures.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WZ_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WZ_TEST_ASAN 1
#endif
#ifdef WZ_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// What libjpeg reads back from a file.
struct ReadBack {
  int width = 0, height = 0;
  bool progressive = false;
  bool jfif = false;
  int units = -1, xDensity = -1, yDensity = -1;
  std::vector<std::pair<int, int>> factors;  // per component, across and down
  std::vector<std::pair<int, Bytes>> markers;  // APPn and COM, in file order
  Bytes rgb;
  long warnings = 0;
};

bool Read(const Bytes& jpeg, ReadBack* out, std::string* error) {
  JpegErrors errors;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    *error = JpegErrorText(errors);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  for (int n = 0; n < 16; ++n) jpeg_save_markers(&cinfo, JPEG_APP0 + n, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  out->width = static_cast<int>(cinfo.image_width);
  out->height = static_cast<int>(cinfo.image_height);
  out->progressive = cinfo.progressive_mode;
  out->jfif = cinfo.saw_JFIF_marker;
  out->units = cinfo.density_unit, out->xDensity = cinfo.X_density, out->yDensity = cinfo.Y_density;
  for (int c = 0; c < cinfo.num_components; ++c) {
    out->factors.emplace_back(cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor);
  }
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    out->markers.emplace_back(m->marker, Bytes(m->data, m->data + m->data_length));
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->rgb.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out->rgb[static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  out->warnings = errors.manager.num_warnings;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

EncodeOptions Options(int quality, ChromaSubsampling subsampling = ChromaSubsampling::k444, bool progressive = false) {
  EncodeOptions options;
  options.format = OutputFormat::kJpeg;
  options.jpegQuality = quality;
  options.jpegSubsampling = subsampling;
  options.jpegProgressive = progressive;
  return options;
}

Bytes Write(const Image& image, const EncodeOptions& options, const Resolution& resolution = {},
            const std::vector<JpegSegmentData>& segments = {}, uint32_t mcuRowsPerStrip = 0) {
  Bytes bytes;
  std::string why;
  EXPECT_TRUE(WriteJpeg(image, options, resolution, segments, StageProgress(), &bytes, &why, mcuRowsPerStrip)) << why;
  return bytes;
}

// Strips as tall as any picture: the picture in one piece, as libjpeg
// encodes it.
constexpr uint32_t kOnePiece = UINT32_MAX;

// A file's markers in order: each segment's marker and contents up to the
// SOS, then the markers within and after the entropy-coded data (RSTn,
// EOI) with no contents.
std::vector<std::pair<int, Bytes>> Markers(const Bytes& jpeg) {
  std::vector<std::pair<int, Bytes>> markers;
  size_t at = 2;
  bool inScan = false;
  while (at + 1 < jpeg.size()) {
    if (inScan) {
      if (jpeg[at] == 0xFF && jpeg[at + 1] != 0x00) markers.push_back({jpeg[at + 1], {}}), ++at;
      ++at;
      continue;
    }
    if (jpeg[at] != 0xFF || at + 4 > jpeg.size()) break;
    const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    markers.push_back({jpeg[at + 1], Bytes(jpeg.begin() + static_cast<ptrdiff_t>(at + 4),
                                           jpeg.begin() + static_cast<ptrdiff_t>(std::min(jpeg.size(), at + 2 + length)))});
    inScan = jpeg[at + 1] == 0xDA;
    at += 2 + length;
  }
  return markers;
}

TEST(JpegWriter, QualitySubsamplingAndProgressionAreWhatWasAsked) {
  const Image photo = PhotographLike(160, 120);
  const struct {
    const char* name;
    EncodeOptions options;
    std::vector<std::pair<int, int>> factors;
  } cases[] = {
      {"default", EncodeOptions{}, {{1, 1}, {1, 1}, {1, 1}}},
      {"4:2:2", Options(95, ChromaSubsampling::k422), {{2, 1}, {1, 1}, {1, 1}}},
      {"4:2:0", Options(95, ChromaSubsampling::k420), {{2, 2}, {1, 1}, {1, 1}}},
      {"progressive 4:2:0", Options(80, ChromaSubsampling::k420, true), {{2, 2}, {1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    ReadBack back;
    std::string error;
    ASSERT_TRUE(Read(Write(photo, c.options), &back, &error)) << c.name << ": " << error;
    EXPECT_EQ(back.width, 160) << c.name;
    EXPECT_EQ(back.height, 120) << c.name;
    EXPECT_EQ(back.factors, c.factors) << c.name;
    EXPECT_EQ(back.progressive, c.options.jpegProgressive) << c.name;
    EXPECT_EQ(back.warnings, 0) << c.name;
  }
}

TEST(JpegWriter, SizesFollowTheQualityAndTheSubsampling) {
  const Image photo = PhotographLike(160, 120);
  const struct {
    const char* smaller;
    EncodeOptions small;
    const char* larger;
    EncodeOptions large;
  } cases[] = {
      {"quality 50", Options(50), "quality 95", Options(95)},
      {"quality 95", Options(95), "quality 100", Options(100)},
      {"quality 10", Options(10), "quality 20", Options(20)},
      {"4:2:0", Options(95, ChromaSubsampling::k420), "4:2:2", Options(95, ChromaSubsampling::k422)},
      {"4:2:2", Options(95, ChromaSubsampling::k422), "4:4:4", Options(95, ChromaSubsampling::k444)},
  };
  for (const auto& c : cases) {
    const size_t small = Write(photo, c.small).size(), large = Write(photo, c.large).size();
    EXPECT_LT(small, large) << c.smaller << " against " << c.larger;
  }
}

TEST(JpegWriter, AOnePixelGridKeepsItsColourAtTheDefaultQuality) {
  Image picture = PhotographLike(320, 240);
  DrawGrid(&picture, 16, 255, 0, 255);  // magenta
  const struct {
    const char* name;
    EncodeOptions options;
    int worst;       // the largest difference of a channel on the lines, out of 255
    double average;  // and its mean over the lines' channels
  } cases[] = {
      // Measured: at 95 with 4:4:4, off by 20 at most and by 1.3 on average
      // (4:2:0, which halves the colour's resolution, by 191 and 78).
      {"default (95, 4:4:4)", EncodeOptions{}, 24, 2.0},
      {"progressive", Options(kDefaultJpegQuality, ChromaSubsampling::k444, true), 24, 2.0},
  };
  for (const auto& c : cases) {
    ReadBack back;
    std::string error;
    ASSERT_TRUE(Read(Write(picture, c.options), &back, &error)) << error;
    int worst = 0;
    double sum = 0;
    size_t count = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) {
        if (!OnGrid(x, y, 16)) continue;
        const uint8_t* got = &back.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        const int wanted[3] = {255, 0, 255};
        for (int ch = 0; ch < 3; ++ch) {
          const int difference = std::abs(got[ch] - wanted[ch]);
          worst = std::max(worst, difference);
          sum += difference;
          ++count;
        }
      }
    }
    EXPECT_LE(worst, c.worst) << c.name;
    EXPECT_LE(sum / static_cast<double>(count), c.average) << c.name;
  }
}

// Strips against the picture in one piece: the same pixels through
// libjpeg, for pictures whose heights are and are not whole strips, whole
// MCU rows and multiples of 8 and 16, widths likewise, in every
// subsampling; and the file as a decoder expects it: a baseline frame of the
// whole height, the restart interval of one strip's MCUs, RST0 to RST7 in
// turn between the strips.
TEST(JpegWriter, StripsDecodeToThePixelsOfThePictureInOnePiece) {
  const struct {
    int32_t width, height;
    uint32_t mcuRows;
  } sizes[] = {
      {1, 1, 1},     {1, 40, 1},   {9, 8, 1},     {9, 16, 1},    {17, 17, 1},   {16, 33, 2},  {33, 48, 1},
      {40, 47, 3},   {7, 100, 1},  {100, 7, 1},   {64, 64, 2},   {65, 95, 2},   {130, 64, 4}, {8, 200, 5},
      {301, 123, 3}, {48, 129, 1}, {257, 255, 2}, {640, 17, 1},  {31, 31, 1},
  };
  for (const ChromaSubsampling subsampling :
       {ChromaSubsampling::k444, ChromaSubsampling::k422, ChromaSubsampling::k420}) {
    const int mcuWidth = subsampling == ChromaSubsampling::k444 ? 8 : 16;
    const int mcuHeight = subsampling == ChromaSubsampling::k420 ? 16 : 8;
    for (const auto& size : sizes) {
      const std::string shown = std::to_string(size.width) + "x" + std::to_string(size.height) + " subsampling " +
                                std::to_string(static_cast<int>(subsampling)) + " strips of " +
                                std::to_string(size.mcuRows) + " MCU rows";
      Image picture = PhotographLike(size.width, size.height);
      DrawGrid(&picture, 5, 255, 0, 255);
      const EncodeOptions options = Options(90, subsampling);
      const Bytes whole = Write(picture, options, {}, {}, kOnePiece);
      const Bytes strips = Write(picture, options, {}, {}, size.mcuRows);
      ReadBack fromWhole, fromStrips;
      std::string error;
      ASSERT_TRUE(Read(whole, &fromWhole, &error)) << shown << ": " << error;
      ASSERT_TRUE(Read(strips, &fromStrips, &error)) << shown << ": " << error;
      EXPECT_EQ(fromStrips.warnings, 0) << shown;
      EXPECT_EQ(fromStrips.width, size.width) << shown;
      EXPECT_EQ(fromStrips.height, size.height) << shown;
      EXPECT_EQ(fromStrips.factors, fromWhole.factors) << shown;
      EXPECT_TRUE(fromStrips.rgb == fromWhole.rgb) << shown;

      const int stripHeight = static_cast<int>(size.mcuRows) * mcuHeight;
      const int stripCount = (size.height + stripHeight - 1) / stripHeight;
      const std::vector<std::pair<int, Bytes>> markers = Markers(strips);
      std::vector<int> restarts;
      int interval = -1, frames = 0;
      for (const auto& [marker, contents] : markers) {
        if (marker >= 0xD0 && marker <= 0xD7) restarts.push_back(marker - 0xD0);
        if (marker == 0xDD && contents.size() == 2) interval = contents[0] << 8 | contents[1];
        if (marker == 0xC0) {
          ++frames;
          ASSERT_GE(contents.size(), 5u) << shown;
          EXPECT_EQ(contents[1] << 8 | contents[2], size.height) << shown;
          EXPECT_EQ(contents[3] << 8 | contents[4], size.width) << shown;
        }
      }
      EXPECT_EQ(frames, 1) << shown;
      ASSERT_EQ(restarts.size(), static_cast<size_t>(stripCount - 1)) << shown;
      for (size_t k = 0; k < restarts.size(); ++k) EXPECT_EQ(restarts[k], static_cast<int>(k % 8)) << shown;
      if (stripCount > 1) {
        EXPECT_EQ(interval, static_cast<int>(size.mcuRows) * ((size.width + mcuWidth - 1) / mcuWidth)) << shown;
      } else {
        EXPECT_TRUE(strips == whole) << shown << ": one strip is the picture in one piece";
      }
      EXPECT_EQ(markers.back().first, 0xD9) << shown;
    }
  }
}

// The strips' bytes depend on the picture alone: any number of threads
// writes the same file. The strips chosen for a photograph keep the file
// within 1 % of the one-piece encode's size (the markers and the DC
// predictions started again at each strip).
TEST(JpegWriter, AnyNumberOfThreadsWritesTheSameFileAsLargeAsOnePiece) {
  const Image photo = PhotographLike(1500, 1100);
  ASSERT_GT(1100u, JpegStripMcuRows(1500, ChromaSubsampling::k444) * 8 * 4) << "the picture should be several strips";
  for (const ChromaSubsampling subsampling :
       {ChromaSubsampling::k444, ChromaSubsampling::k422, ChromaSubsampling::k420}) {
    EncodeOptions options = Options(95, subsampling);
    options.threads = 1;
    const Bytes one = Write(photo, options);
    for (const unsigned threads : {2u, 7u, 0u}) {
      options.threads = threads;
      EXPECT_TRUE(Write(photo, options) == one) << threads << " threads, subsampling " << static_cast<int>(subsampling);
    }
    const Bytes whole = Write(photo, options, {}, {}, kOnePiece);
    EXPECT_LE(static_cast<double>(one.size()), 1.01 * static_cast<double>(whole.size()))
        << "subsampling " << static_cast<int>(subsampling);
    EXPECT_FALSE(one == whole);
  }
}

// The bytes the process's heap holds now, every thread's.
size_t HeapInUse() {
#ifdef WZ_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The strips hold the file and the strips at work, never the picture's
// coefficients (2 bytes a sample: 24 MiB here, where the file is about a
// fifth of that) nor a second copy of the file: the heap, sampled each time
// a strip is done, never holds much more than the file.
TEST(JpegWriter, StripsTakeTheMemoryOfTheFileAndTheStripsAtWork) {
  const Image photo = PhotographLike(1024, 4096);  // 16 strips of 256 rows
  for (const unsigned threads : {1u, 3u}) {
    EncodeOptions options = Options(95);
    options.threads = threads;
    Bytes bytes;
    std::string why;
    const size_t before = HeapInUse();
    std::atomic<size_t> most{0};
    {
      const StageProgress progress([&](uint64_t, uint64_t) { most = std::max<size_t>(most, HeapInUse()); });
      ASSERT_TRUE(WriteJpeg(photo, options, {}, {}, progress, &bytes, &why)) << why;
    }
    const size_t peak = std::max(most.load(), HeapInUse());
    const size_t rise = peak > before ? peak - before : 0;
    const size_t coefficients = 6 * photo.Pixels();
    ASSERT_LT(5 * bytes.size(), coefficients) << "the picture should code to much less than its coefficients";
    // The file, the strips a thread may be ahead (2 each, about a 16th of
    // the file each) and libjpeg's buffers of a few rows.
    const size_t allowed = bytes.size() + 2 * threads * (bytes.size() / 16 + (64 << 10)) + threads * (1 << 20);
    EXPECT_LE(rise, allowed) << threads << " threads: " << rise << " bytes at most, for a file of " << bytes.size();
    EXPECT_GE(bytes.capacity(), bytes.size());
    EXPECT_LE(bytes.capacity(), bytes.size() + bytes.size() / 32 + (64 << 10)) << threads << " threads: room left over";
  }
}

// Strips of whole MCU rows of about kJpegStripPixels, never more MCUs than
// a restart interval holds, up to the widest JPEG; and a picture that
// wide, in strips of the most MCU rows allowed, decodes as the whole does.
TEST(JpegWriter, AStripIsARestartIntervalEvenAtTheWidestPictures) {
  const struct {
    ChromaSubsampling subsampling;
    int mcuWidth, mcuHeight;
  } kinds[] = {{ChromaSubsampling::k444, 8, 8}, {ChromaSubsampling::k422, 16, 8}, {ChromaSubsampling::k420, 16, 16}};
  for (const auto& kind : kinds) {
    for (const int32_t width : {1, 100, 1920, 8000, 20000, 65500}) {
      const uint64_t mcusAcross = static_cast<uint64_t>(width + kind.mcuWidth - 1) / kind.mcuWidth;
      const uint64_t rows = JpegStripMcuRows(width, kind.subsampling);
      EXPECT_GE(rows, 1u) << width;
      EXPECT_LE(rows * mcusAcross, kJpegMostRestartMcus) << width;
      if (rows > 1) EXPECT_LE(rows * mcusAcross * kind.mcuWidth * kind.mcuHeight, kJpegStripPixels) << width;
      EXPECT_GE((rows + 1) * mcusAcross * kind.mcuWidth * kind.mcuHeight, kJpegStripPixels) << width;
    }
  }
  Image wide = PhotographLike(kJpegMaxSide, 36);
  ResizeImage(&wide, kJpegMaxSide, 288);
  for (int32_t y = 36; y < 288; ++y) memcpy(wide.Row(y), wide.Row(y - 36), 3 * static_cast<size_t>(kJpegMaxSide));
  for (const auto& kind : kinds) {
    const EncodeOptions options = Options(75, kind.subsampling);
    const Bytes strips = Write(wide, options, {}, {}, 17);  // more than a restart interval holds
    ReadBack fromStrips, fromWhole;
    std::string error;
    ASSERT_TRUE(Read(strips, &fromStrips, &error)) << error;
    ASSERT_TRUE(Read(Write(wide, options, {}, {}, kOnePiece), &fromWhole, &error)) << error;
    EXPECT_EQ(fromStrips.warnings, 0);
    EXPECT_TRUE(fromStrips.rgb == fromWhole.rgb) << static_cast<int>(kind.subsampling);
    int interval = -1;
    for (const auto& [marker, contents] : Markers(strips)) {
      if (marker == 0xDD) interval = contents[0] << 8 | contents[1];
    }
    const int mcusAcross = (kJpegMaxSide + kind.mcuWidth - 1) / kind.mcuWidth;
    EXPECT_EQ(interval, 65535 / mcusAcross * mcusAcross) << static_cast<int>(kind.subsampling);
  }
}

// Baseline frames and 8-bit quantisation tables at every quality, the
// lowest too, in one piece and in strips, so that a decoder of baseline
// files alone reads every file.
TEST(JpegWriter, EveryQualityWritesABaselineFrameWithEightBitTables) {
  const Image photo = PhotographLike(64, 64);
  for (const int quality : {1, 5, 24, 25, 50, 95, 100}) {
    for (const uint32_t mcuRows : {kOnePiece, 1u}) {
      int frames = 0, tables = 0;
      for (const auto& [marker, contents] : Markers(Write(photo, Options(quality), {}, {}, mcuRows))) {
        EXPECT_TRUE(marker != 0xC1 && marker != 0xC2) << "quality " << quality << ": frame " << marker;
        if (marker == 0xC0) ++frames;
        if (marker != 0xDB) continue;
        for (size_t at = 0; at < contents.size(); at += 65) {  // Pq and Tq, then 64 entries of 8 bits
          EXPECT_EQ(contents[at] >> 4, 0) << "quality " << quality << ": a table of 16-bit entries";
          ++tables;
        }
      }
      EXPECT_EQ(frames, 1) << "quality " << quality;
      EXPECT_EQ(tables, 2) << "quality " << quality;
    }
  }
}

TEST(JpegWriter, EveryMarkerArrivesAfterTheJfifSegmentByteForByte) {
  Metadata metadata;
  for (size_t i = 0; i < 70000; ++i) metadata.icc.push_back(static_cast<uint8_t>(i * 7 + i / 251));  // two APP2 pieces
  metadata.icc[0] = 0, metadata.icc[1] = 1, metadata.icc[2] = 0x11, metadata.icc[3] = 0x70;  // its size, 70000
  const std::string exif("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14);
  metadata.exif.assign(exif.begin(), exif.end());
  metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
  metadata.comments = {"first comment", "second, with \xC3\xA9"};
  metadata.kinds = kColourProfile | kExif | kXmp | kText;
  std::vector<JpegSegmentData> segments = JpegMetadataSegments(metadata);
  const std::string photoshop("Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\x07\x1c\x02\x19\0\x03" "abc\0", 35);
  segments.push_back({0xED, Bytes(photoshop.begin(), photoshop.end())});
  ASSERT_GE(segments.size(), 6u);

  for (const uint32_t mcuRows : {kOnePiece, 1u}) {
  SCOPED_TRACE(mcuRows == kOnePiece ? "in one piece" : "in strips");
  const Bytes jpeg = Write(PhotographLike(64, 48), EncodeOptions{}, {}, segments, mcuRows);
  ReadBack back;
  std::string error;
  ASSERT_TRUE(Read(jpeg, &back, &error)) << error;
  ASSERT_EQ(back.markers.size(), segments.size() + 1);
  EXPECT_EQ(back.markers[0].first, 0xE0);
  EXPECT_EQ(Bytes(back.markers[0].second.begin(), back.markers[0].second.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(back.markers[i + 1].first, segments[i].marker) << "segment " << i;
    EXPECT_TRUE(back.markers[i + 1].second == segments[i].data) << "segment " << i;
  }
  // And as the host reads its own output back.
  const ContainerInfo scanned = ScanContainer(jpeg.data(), jpeg.size());
  EXPECT_EQ(scanned.soundness, Soundness::kWhole) << scanned.problem;
  EXPECT_EQ(scanned.metadata.kinds & metadata.kinds, metadata.kinds);
  EXPECT_TRUE(scanned.metadata.icc == metadata.icc);
  EXPECT_TRUE(scanned.metadata.exif == metadata.exif);
  EXPECT_EQ(scanned.metadata.xmp, metadata.xmp);
  EXPECT_EQ(scanned.metadata.comments, metadata.comments);
  }
}

TEST(JpegWriter, DensityIsTheResolutionExactly) {
  using Unit = Resolution::Unit;
  const struct {
    Resolution resolution;
    int units, x, y;
  } cases[] = {
      {{Unit::kNone, 0, 0}, 0, 1, 1},
      {{Unit::kNone, 300, 300}, 0, 1, 1},
      {{Unit::kAspect, 3, 2}, 0, 3, 2},
      {{Unit::kAspect, 72, 72}, 0, 1, 1},        // a ratio, in its lowest terms
      {{Unit::kAspect, 2835, 5670}, 0, 1, 2},    // a PNG's unitless pHYs
      {{Unit::kAspect, 100000, 99999}, 0, 65535, 65534},
      {{Unit::kPerInch, 72, 72}, 1, 72, 72},
      {{Unit::kPerInch, 300, 150}, 1, 300, 150},
      {{Unit::kPerInch, 95.9, 96.2}, 1, 96, 96},
      {{Unit::kPerCentimetre, 118, 59}, 2, 118, 59},
      {{Unit::kPerMetre, 3780, 2835}, 2, 38, 28},
      {{Unit::kPerMetre, 20, 20}, 2, 1, 1},      // less than one a centimetre: the least the field holds
      {{Unit::kPerInch, 0, 72}, 0, 1, 1},        // not a resolution
  };
  const Image photo = PhotographLike(16, 16);
  for (const auto& c : cases) {
    ReadBack back;
    std::string error;
    ASSERT_TRUE(Read(Write(photo, EncodeOptions{}, c.resolution), &back, &error)) << error;
    const std::string shown = std::to_string(static_cast<int>(c.resolution.unit)) + " " +
                              std::to_string(c.resolution.x) + " " + std::to_string(c.resolution.y);
    EXPECT_TRUE(back.jfif) << shown;
    EXPECT_EQ(back.units, c.units) << shown;
    EXPECT_EQ(back.xDensity, c.x) << shown;
    EXPECT_EQ(back.yDensity, c.y) << shown;
  }
}

TEST(JpegWriter, WhatAJpegCannotHoldIsRefusedInWords) {
  Image wide;
  wide.width = kJpegMaxSide + 1;
  wide.height = 1;
  wide.bgr.assign(static_cast<size_t>(wide.width) * 3, 0);
  const Image empty, photo = PhotographLike(16, 16);
  const std::vector<JpegSegmentData> oversize = {{0xE1, Bytes(65534, 'x')}};  // libjpeg's own refusal
  const struct {
    const char* name;
    const Image* image;
    const std::vector<JpegSegmentData>* segments;
    uint32_t mcuRows;
    const char* says;
  } cases[] = {
      {"65501 across", &wide, nullptr, 0, "at most 65500"},
      {"no pixels", &empty, nullptr, 0, "no pixels"},
      {"a segment too long", &photo, &oversize, 0, "cannot encode the pixels as JPEG: "},
      {"a segment too long, in strips", &photo, &oversize, 1, "cannot encode the pixels as JPEG: "},
  };
  for (const auto& c : cases) {
    Bytes bytes = {1, 2, 3};
    std::string why;
    EXPECT_FALSE(WriteJpeg(*c.image, EncodeOptions{}, {}, c.segments ? *c.segments : std::vector<JpegSegmentData>{},
                           StageProgress(), &bytes, &why, c.mcuRows))
        << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    EXPECT_TRUE(bytes.empty()) << c.name;
  }
}

}  // namespace
