#include "host/images/jpeg_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_test_pictures.h"
#include "host/images/jpeg_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Jpeg(const Image& image, ChromaSubsampling subsampling, bool progressive) {
  EncodeOptions options;
  options.format = OutputFormat::kJpeg;
  options.jpegSubsampling = subsampling;
  options.jpegProgressive = progressive;
  Bytes bytes;
  std::string why;
  EXPECT_TRUE(WriteJpeg(image, options, {}, {}, &bytes, &why)) << why;
  return bytes;
}

// A baseline JPEG with a restart marker after every row of blocks, as
// cameras write them.
Bytes JpegWithRestarts(const Image& image) {
  Bytes bytes;
  JpegErrors errors;
  jpeg_compress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    ADD_FAILURE() << JpegErrorText(errors);
    jpeg_destroy_compress(&cinfo);
    return {};
  }
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  cinfo.restart_in_rows = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.Row(static_cast<int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  bytes.assign(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return bytes;
}

// Where the first scan's data starts: after the SOS segment.
size_t FirstScanData(const Bytes& jpeg) {
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    at += 2 + length;
    if (marker == 0xDA) return at;
  }
  ADD_FAILURE() << "no scan";
  return jpeg.size();
}

// The file cut at `at` (never between 0xFF and the byte after it), closed
// with an end-of-image marker.
Bytes CutAt(const Bytes& jpeg, size_t at) {
  if (jpeg[at - 1] == 0xFF) --at;
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  return cut;
}

// Cut halfway through the image data.
Bytes CutAtHalf(const Bytes& jpeg) {
  const size_t data = FirstScanData(jpeg);
  return CutAt(jpeg, data + (jpeg.size() - 2 - data) / 2);
}

// Cut just before the restart marker nearest the middle of the data.
Bytes CutBeforeARestart(const Bytes& jpeg) {
  for (size_t at = jpeg.size() / 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7) return CutAt(jpeg, at);
  }
  ADD_FAILURE() << "no restart marker";
  return jpeg;
}

// The same data under a frame header that claims another size.
Bytes Claiming(Bytes jpeg, uint16_t width, uint16_t height) {
  for (size_t at = 2; at + 9 <= jpeg.size();) {
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<uint8_t>(height >> 8), jpeg[at + 6] = static_cast<uint8_t>(height);
      jpeg[at + 7] = static_cast<uint8_t>(width >> 8), jpeg[at + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
    at += 2 + static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// A restart marker in the middle numbered out of turn: the decoder loses
// its place and resynchronises, and the blocks in between are lost.
Bytes RestartOutOfTurn(Bytes jpeg) {
  for (size_t at = jpeg.size() / 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7) {
      jpeg[at + 1] = static_cast<uint8_t>(0xD0 + (jpeg[at + 1] - 0xD0 + 4) % 8);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no restart marker";
  return jpeg;
}

TEST(JpegCheck, DataThatCannotCoverItsPictureIsCaught) {
  const Image photo = PhotographLike(200, 150);
  const Bytes baseline = Jpeg(photo, ChromaSubsampling::k444, false);
  const Bytes subsampled = Jpeg(photo, ChromaSubsampling::k420, false);
  const Bytes progressive = Jpeg(photo, ChromaSubsampling::k420, true);
  const Bytes restarts = JpegWithRestarts(photo);
  const Bytes tiny = Jpeg(PhotographLike(4, 3), ChromaSubsampling::k444, false);
  const Bytes tinyProgressive = Jpeg(PhotographLike(4, 3), ChromaSubsampling::k420, true);
  const Bytes notReadable = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x08, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0xFF, 0xD9};
  const struct {
    const char* name;
    Bytes jpeg;
    bool tooShort;  // caught from the header and the data's size alone
    Soundness soundness;
  } cases[] = {
      {"whole, 4:4:4", baseline, false, Soundness::kWhole},
      {"whole, 4:2:0", subsampled, false, Soundness::kWhole},
      {"whole, progressive", progressive, false, Soundness::kWhole},
      {"whole, restart markers", restarts, false, Soundness::kWhole},
      {"whole, 4 x 3", tiny, false, Soundness::kWhole},
      {"cut at half, 4:4:4", CutAtHalf(baseline), false, Soundness::kTruncated},
      {"cut at half, 4:2:0", CutAtHalf(subsampled), false, Soundness::kTruncated},
      {"cut at half, progressive", CutAtHalf(progressive), false, Soundness::kTruncated},
      {"cut at half, restart markers", CutAtHalf(restarts), false, Soundness::kTruncated},
      {"cut before a restart marker", CutBeforeARestart(restarts), false, Soundness::kTruncated},
      {"cut after the first bytes of data", CutAt(baseline, FirstScanData(baseline) + 40), true, Soundness::kTruncated},
      {"4 x 3 of data claiming 400 x 400", Claiming(tiny, 400, 400), true, Soundness::kTruncated},
      {"4 x 3 of data claiming 16000 x 16000", Claiming(tiny, 16000, 16000), true, Soundness::kTruncated},
      {"progressive, claiming 16000 x 16000", Claiming(tinyProgressive, 16000, 16000), true, Soundness::kTruncated},
      {"a restart marker out of turn", RestartOutOfTurn(restarts), false, Soundness::kCorrupt},
      {"a frame libjpeg cannot read: left to the decoder", notReadable, false, Soundness::kWhole},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JpegDataTooShort(c.jpeg.data(), c.jpeg.size()), c.tooShort) << c.name;
    std::string problem;
    EXPECT_EQ(CheckJpegData(c.jpeg.data(), c.jpeg.size(), &problem), c.soundness) << c.name << ": " << problem;
    const char* says = c.soundness == Soundness::kTruncated ? "the file is truncated"
                       : c.soundness == Soundness::kCorrupt ? "the file is corrupt"
                                                            : "";
    EXPECT_EQ(problem.rfind(says, 0), 0u) << c.name << ": " << problem;
  }
  EXPECT_LT(Claiming(tiny, 16000, 16000).size(), 1000u) << "the bomb is a small file";
}

}  // namespace
