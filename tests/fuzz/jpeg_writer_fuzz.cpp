// Any picture, strip height, quality, subsampling and thread count through
// the host's JPEG writer: the file in strips decodes, by libjpeg, without a
// warning to exactly the pixels of the picture encoded in one piece, and
// one thread and several write the same bytes.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes  0..1   width - 1 (mod 1200)      bytes 2..3  height - 1 (mod 1200);
//                 the height is cut so that the picture has at most 2^16 pixels
//   byte   4      MCU rows per strip: 1 + byte mod 8
//   byte   5      quality: 1 + byte mod 100
//   byte   6      bits 0..1 subsampling (mod 3: 4:4:4, 4:2:2, 4:2:0), bits 2..3 threads - 1,
//                 bits 4..5 pixels: 0 noise, 1 smooth with grain, 2 flat blocks, 3 the tail repeated
//   bytes  7..10  seed of the noise
//   the rest      the tail: pixel bytes
#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_writer.h"

namespace {

uint16_t TakeU16(FuzzInput* in) {
  const uint16_t low = TakeByte(in);
  return static_cast<uint16_t>(low | TakeByte(in) << 8);
}

// The pixels libjpeg decodes from `jpeg` (RGB), and whether it warned.
bool Decode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* rgb, long* warnings) {
  JpegErrors errors;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  rgb->resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &(*rgb)[static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  *warnings = errors.manager.num_warnings;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const int32_t width = 1 + TakeU16(&in) % 1200;
  int32_t height = 1 + TakeU16(&in) % 1200;
  height = std::max<int32_t>(1, std::min<int32_t>(height, (1 << 16) / width));
  const uint32_t mcuRows = 1 + TakeByte(&in) % 8;
  const int quality = 1 + TakeByte(&in) % 100;
  const uint8_t flags = TakeByte(&in);
  uint32_t seed = static_cast<uint32_t>(TakeInt32(&in));
  const size_t tailSize = RestSize(in, 1 << 16);
  const uint8_t* tail = RestData(in);

  Image image;
  ResizeImage(&image, width, height);
  const int mode = (flags >> 4) & 3;
  for (size_t i = 0; i < image.bgr.size(); ++i) {
    const size_t pixel = i / 3, x = pixel % static_cast<size_t>(width), y = pixel / static_cast<size_t>(width);
    switch (mode) {
      case 0: image.bgr[i] = static_cast<uint8_t>(NextNoise(&seed)); break;
      case 1: image.bgr[i] = static_cast<uint8_t>(x + 2 * y + i % 3 * 40 + NextNoise(&seed) % 5); break;
      case 2: image.bgr[i] = static_cast<uint8_t>(((x / 9 + y / 5) % 3) * 90 + i % 3); break;
      default: image.bgr[i] = tailSize ? tail[i % tailSize] : 0; break;
    }
  }
  EncodeOptions options;
  options.format = OutputFormat::kJpeg;
  options.jpegQuality = quality;
  options.jpegSubsampling = static_cast<ChromaSubsampling>((flags & 3) % 3);

  std::vector<uint8_t> whole, strips, again;
  std::string why;
  FUZZ_CHECK(WriteJpeg(image, options, {}, {}, StageProgress(), &whole, &why, UINT32_MAX));
  options.threads = 1;
  FUZZ_CHECK(WriteJpeg(image, options, {}, {}, StageProgress(), &strips, &why, mcuRows));
  options.threads = 1 + ((flags >> 2) & 3);
  FUZZ_CHECK(WriteJpeg(image, options, {}, {}, StageProgress(), &again, &why, mcuRows));
  FUZZ_CHECK(again == strips);

  std::vector<uint8_t> fromWhole, fromStrips;
  long warnings = 0;
  FUZZ_CHECK(Decode(whole, &fromWhole, &warnings));
  FUZZ_CHECK(Decode(strips, &fromStrips, &warnings));
  FUZZ_CHECK(warnings == 0);
  FUZZ_CHECK(fromStrips.size() == 3 * image.Pixels());
  FUZZ_CHECK(fromStrips == fromWhole);
  return 0;
}
