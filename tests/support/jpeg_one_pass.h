// A JPEG file decoded by libjpeg alone, in one pass with its default
// choices, into a picture of the host's: what the host's readings of the
// file are measured against where djpeg is not at hand (under Wine, in a
// fuzz target, in a benchmark).
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "host/images/image.h"
#include "host/images/jpeg_errors.h"

#include <jerror.h>

namespace jpeg_one_pass {

struct Pass {
  JpegErrors errors;  // first, so that libjpeg's pointer to its error manager points to this
  bool warned = false;
};

inline void NoteWarning(j_common_ptr cinfo, int level) {
  if (level < 0) reinterpret_cast<Pass*>(cinfo->err)->warned = true;
}

// The file as blue, green, red; false where libjpeg fails or the frame has
// more than `maxPixels`. `warned`, when given, hears whether libjpeg
// warned of anything on the way.
inline bool Decode(const uint8_t* data, size_t size, uint64_t maxPixels, Image* image, bool* warned = nullptr) {
  Pass pass;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&pass.errors);
  pass.errors.manager.emit_message = NoteWarning;
  if (setjmp(pass.errors.exit)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels) ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  ResizeImage(image, static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image->Row(static_cast<int32_t>(cinfo.output_scanline));
    if (jpeg_read_scanlines(&cinfo, &row, 1) == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (warned != nullptr) *warned = pass.warned;
  return true;
}

}  // namespace jpeg_one_pass
