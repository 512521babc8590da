// How far a codec moves the one-pixel magenta lines of a picture that
// DrawGrid made, against the default JPEG's: the measure the lossy writers'
// tests hold their defaults to. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/images/encode_options.h"
#include "host/images/image.h"
#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_writer.h"
#include "tests/support/jpeg_test_pictures.h"

// A photograph-like picture with the one-pixel magenta grid every 16
// pixels that LineError measures; with `alpha`, a transparency that runs
// from clear at the left to opaque at the right, and some wholly
// transparent pixels (the top four rows) that still have a colour.
inline Image TestPicture(int32_t width, int32_t height, bool alpha) {
  Image picture = PhotographLike(width, height);
  DrawGrid(&picture, 16, 255, 0, 255);
  if (alpha) {
    AddAlphaPlane(&picture);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        picture.alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(y < 4 ? 0 : x * 255 / (width - 1));
      }
    }
  }
  return picture;
}

// The lines' error against the magenta drawn: the largest difference of a
// channel and the mean over the lines' channels.
inline void LineError(const Image& image, int32_t cell, int* worst, double* mean) {
  *worst = 0;
  double sum = 0;
  size_t count = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (!OnGrid(x, y, cell)) continue;
      const uint8_t* pixel = image.Row(y) + 3 * static_cast<size_t>(x);
      const int wanted[3] = {255, 0, 255};
      for (int channel = 0; channel < 3; ++channel) {
        const int difference = std::abs(pixel[channel] - wanted[channel]);
        *worst = std::max(*worst, difference);
        sum += difference;
        ++count;
      }
    }
  }
  *mean = sum / static_cast<double>(count);
}

inline Image ReadJpeg(const std::vector<uint8_t>& jpeg) {
  JpegErrors errors;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  Image image;
  if (setjmp(errors.exit)) {
    jpeg_destroy_decompress(&cinfo);
    ADD_FAILURE() << JpegErrorText(errors);
    return Image();
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  ResizeImage(&image, static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.Row(static_cast<int32_t>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// The lines' error of the default JPEG (95, 4:4:4), or of one with the
// colour resolution halved, on `picture`.
inline void JpegLineError(const Image& picture, ChromaSubsampling subsampling, int* worst, double* mean) {
  EncodeOptions jpeg;
  jpeg.format = OutputFormat::kJpeg;
  jpeg.jpegSubsampling = subsampling;
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(WriteJpeg(picture, jpeg, Resolution{}, {}, StageProgress(), &bytes, &why)) << why;
  LineError(ReadJpeg(bytes), 16, worst, mean);
}

