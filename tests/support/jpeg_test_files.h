// JPEG files for the reader's and the segment walk's tests, made by the
// tests themselves: libjpeg's encoder with every kind of frame it writes,
// the hand-written ones of tests/support/test_jpeg.h, and the cuts and
// damage a file meets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/images/image.h"
#include "host/images/jpeg_errors.h"
#include "tests/support/test_jpeg.h"

namespace jpeg_test {

using test_jpeg::Bytes;
using test_jpeg::ProgressiveOfEobRuns;

enum class Colours { kYCbCr, kGrey, kRgb, kCmyk, kYcck, kTwoUnnamed };

struct Kind {
  Colours colours = Colours::kYCbCr;
  int lumaAcross = 1, lumaDown = 1;  // 2, 2: 4:2:0
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;  // a restart marker after every this many rows of blocks
  int quality = 90;
  int restartMcus = 0;  // otherwise, a restart marker after every this many MCUs
  bool optimize = false;  // Huffman tables made for the file
  bool scanPerComponent = false;  // sequential, three components in a scan each
};

// `image` encoded as `kind` says. Grey takes the green channel; CMYK and
// YCCK take blue, green and red as cyan, magenta and yellow and a black that
// rises from left to right; two unnamed components, blue and green.
inline Bytes Encode(const Image& image, const Kind& kind) {
  Bytes bytes;
  JpegErrors errors;
  jpeg_compress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  std::vector<uint8_t> row;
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
  const bool cmyk = kind.colours == Colours::kCmyk || kind.colours == Colours::kYcck;
  const bool two = kind.colours == Colours::kTwoUnnamed;
  cinfo.input_components = kind.colours == Colours::kGrey ? 1 : two ? 2 : cmyk ? 4 : 3;
  cinfo.in_color_space = kind.colours == Colours::kGrey ? JCS_GRAYSCALE
                         : two                          ? JCS_UNKNOWN
                         : cmyk                         ? JCS_CMYK
                                                        : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  if (kind.colours == Colours::kRgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (kind.colours == Colours::kYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, kind.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = kind.lumaAcross;
  cinfo.comp_info[0].v_samp_factor = kind.lumaDown;
  if (kind.colours == Colours::kYcck) {  // the black as sharp as the luma
    cinfo.comp_info[3].h_samp_factor = kind.lumaAcross;
    cinfo.comp_info[3].v_samp_factor = kind.lumaDown;
  }
  cinfo.restart_in_rows = kind.restartRows;
  if (kind.restartMcus) cinfo.restart_interval = static_cast<unsigned int>(kind.restartMcus);
  cinfo.arith_code = kind.arithmetic;
  cinfo.optimize_coding = kind.optimize;
  jpeg_scan_info scans[3];
  if (kind.progressive) {
    jpeg_simple_progression(&cinfo);
  } else if (kind.scanPerComponent) {  // as libjpeg writes it from a scan script
    for (int c = 0; c < 3; ++c) scans[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
    cinfo.scan_info = scans;
    cinfo.num_scans = 3;
  }
  jpeg_start_compress(&cinfo, TRUE);
  row.resize(4 * static_cast<size_t>(image.width));
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* bgr = image.Row(static_cast<int32_t>(cinfo.next_scanline));
    for (int32_t x = 0; x < image.width; ++x) {
      if (kind.colours == Colours::kGrey) {
        row[x] = bgr[3 * x + 1];
      } else if (two) {
        for (int c = 0; c < 2; ++c) row[2 * x + c] = bgr[3 * x + c];
      } else if (cmyk) {
        for (int c = 0; c < 3; ++c) row[4 * x + c] = bgr[3 * x + c];
        row[4 * x + 3] = static_cast<uint8_t>(255 * x / std::max(1, image.width - 1));
      } else {
        for (int c = 0; c < 3; ++c) row[3 * x + c] = bgr[3 * x + c];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  bytes.assign(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return bytes;
}

// Where the first scan's data starts: after the SOS segment.
inline size_t FirstScanData(const Bytes& jpeg) {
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
inline Bytes CutAt(const Bytes& jpeg, size_t at) {
  if (jpeg[at - 1] == 0xFF) --at;
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  return cut;
}

// Cut halfway through the image data.
inline Bytes CutAtHalf(const Bytes& jpeg) {
  const size_t data = FirstScanData(jpeg);
  return CutAt(jpeg, data + (jpeg.size() - 2 - data) / 2);
}

// Cut just before the restart marker nearest the middle of the data.
inline Bytes CutBeforeARestart(const Bytes& jpeg) {
  for (size_t at = jpeg.size() / 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7) return CutAt(jpeg, at);
  }
  ADD_FAILURE() << "no restart marker";
  return jpeg;
}

// The same data under a frame header that claims another size.
inline Bytes Claiming(Bytes jpeg, uint16_t width, uint16_t height) {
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
inline Bytes RestartOutOfTurn(Bytes jpeg) {
  for (size_t at = jpeg.size() / 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7) {
      jpeg[at + 1] = static_cast<uint8_t>(0xD0 + (jpeg[at + 1] - 0xD0 + 4) % 8);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no restart marker";
  return jpeg;
}

}  // namespace jpeg_test
