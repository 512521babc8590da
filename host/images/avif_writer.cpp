/*
 * Turns one decoded picture into AVIF bytes in memory through libavif. WriteAvifFile refuses
 * oversize sides and hands the request to Encode, which owns the avifImage and the avifEncoder and
 * takes them through metadata, colour conversion, settings, encoding and assembly in that order.
 * The avifImage is the state the helpers share: SetMetadata puts the profile, EXIF, XMP and
 * transform flags on it, FillImage its planes. A conversion or encoding result other than OK skips
 * the stages left and becomes words in `why`.
 */
#include "host/images/avif_writer.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include "host/images/exif.h"

namespace {

struct ImageDeleter {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderDeleter {
  void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};

// The encoder's three stages, as the progress line counts them: libavif
// tells nothing while it is in one.
constexpr uint64_t kStages = 3;

std::string ResultText(avifResult result, const avifEncoder* encoder) {
  // Tested before the encoder is looked at, so a caller without one may pass null. Otherwise the
  // encoder's own diagnostic, when not empty, wins over the generic name of the result.
  if (result == AVIF_RESULT_OUT_OF_MEMORY) return "there is not enough memory to encode it as AVIF";
  const std::string detail = encoder && encoder->diag.error[0] ? encoder->diag.error : avifResultToString(result);
  return "libavif cannot encode it (" + detail + ")";
}

avifPixelFormat PixelFormatOf(ChromaSubsampling subsampling) {
  switch (subsampling) {
    case ChromaSubsampling::k444: return AVIF_PIXEL_FORMAT_YUV444;
    case ChromaSubsampling::k422: return AVIF_PIXEL_FORMAT_YUV422;
    case ChromaSubsampling::k420: return AVIF_PIXEL_FORMAT_YUV420;
  }
  return AVIF_PIXEL_FORMAT_YUV444;
}

// The rotation and mirror boxes that show the stored pixels as `orientation`
// (an EXIF value) shows them: the inverse of the reader's table.
void SetOrientation(int orientation, avifImage* image) {
  // Both tables are indexed by the EXIF value, and -1 leaves that box out. Angles count
  // anticlockwise quarter turns: 6 gives angle 3, which is one turn clockwise. 5 gives angle 1 and
  // mirror 0, the rotation applied before the mirror.
  static constexpr int kAngle[9] = {-1, -1, -1, 2, -1, 1, 3, 3, 1};
  static constexpr int kMirror[9] = {-1, -1, 1, -1, 0, 0, -1, 0, -1};
  if (orientation < 2 || orientation > 8) return;
  image->transformFlags = AVIF_TRANSFORM_NONE;
  if (kAngle[orientation] >= 0) {
    image->transformFlags |= AVIF_TRANSFORM_IROT;
    image->irot.angle = static_cast<uint8_t>(kAngle[orientation]);
  }
  if (kMirror[orientation] >= 0) {
    image->transformFlags |= AVIF_TRANSFORM_IMIR;
    image->imir.mode = static_cast<uint8_t>(kMirror[orientation]);
  }
}

// The colour profile, EXIF and XMP into their items; the orientation the
// pixels are stored in (the container's own, or the EXIF's when the
// picture was left as stored) into the rotation and mirror boxes.
void SetMetadata(const Metadata& metadata, avifImage* image) {
  if (!metadata.icc.empty()) avifImageSetProfileICC(image, metadata.icc.data(), metadata.icc.size());
  if (!metadata.exif.empty()) avifImageSetMetadataExif(image, metadata.exif.data(), metadata.exif.size());
  if (!metadata.xmp.empty()) {
    avifImageSetMetadataXMP(image, reinterpret_cast<const uint8_t*>(metadata.xmp.data()), metadata.xmp.size());
  }
  const ExifOrientationTag tag = FindExifOrientation(metadata.exif);
  // Cleared after the EXIF is attached, so that the flags come from the orientation chosen below
  // alone; SetOrientation returns early for 1 and relies on this.
  image->transformFlags = AVIF_TRANSFORM_NONE;
  SetOrientation(metadata.containerOrientation != 0 ? metadata.containerOrientation : tag.found ? tag.value : 1, image);
}

// The picture converted to AV1's YUV (identity matrix when lossless), in
// 8 bits, full range.
avifResult FillImage(const Image& image, bool lossless, avifImage* yuv) {
  yuv->yuvRange = AVIF_RANGE_FULL;
  // The identity matrix stores the colour channels themselves as planes, so no rounding is lost in
  // a conversion. It needs 4:4:4, which Encode's test for lossless guarantees.
  if (lossless) yuv->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  const bool alpha = !image.alpha.empty();
  std::vector<uint8_t> bgra;
  avifRGBImage rgb;
  // Must come before the fields set below, since it fills the whole struct from `yuv`.
  avifRGBImageSetDefaults(&rgb, yuv);
  rgb.depth = 8;
  rgb.avoidLibYUV = AVIF_TRUE;
  if (alpha) {
    bgra.resize(4 * image.Pixels());
    // The row is widened to size_t before the width multiplies it, so the offset does not overflow
    // 32 bits in a large picture.
    for (int32_t row = 0; row < image.height; ++row) RowToBgra(image, row, &bgra[4 * static_cast<size_t>(row) * image.width]);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.pixels = bgra.data();
    rgb.rowBytes = 4 * static_cast<uint32_t>(image.width);
  } else {
    rgb.format = AVIF_RGB_FORMAT_BGR;
    // The conversion only reads these pixels; the cast is there because avifRGBImage has no const
    // pointer.
    rgb.pixels = const_cast<uint8_t*>(image.bgr.data());
    rgb.rowBytes = 3 * static_cast<uint32_t>(image.width);
  }
  return avifImageRGBToYUV(yuv, &rgb);
}

// aom's settings: the quantizer of the quality, alpha lossless, the speed
// preset, tiles libavif chooses for the picture's size so that the threads
// have work.
void ChooseSettings(const EncodeOptions& options, int quality, avifEncoder* encoder) {
  // hardware_concurrency may return 0 when the count is unknown. With options.threads 0, 16
  // processors give 8 threads and 4 give 4.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  encoder->maxThreads = static_cast<int>(std::min(kAvifMaxThreads, options.threads != 0 ? options.threads : processors));
  encoder->speed = kAvifSpeed;
  // Equal bounds pin the quantizer, so the encoder cannot move away from the quality asked for.
  encoder->minQuantizer = encoder->maxQuantizer = AvifQuantizer(quality);
  encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  encoder->autoTiling = AVIF_TRUE;
}

bool Encode(const WriteRequest& request, std::vector<uint8_t>* bytes, std::string* why) {
  const Image& image = request.image;
  const EncodeOptions& options = request.options;
  const int quality = options.qualityGiven ? options.jpegQuality : kDefaultAvifQuality;
  // Quality 100 with 4:2:0 is not lossless: the quantizer is 0, but halving the colour resolution
  // already drops data.
  const bool lossless = quality >= 100 && options.jpegSubsampling == ChromaSubsampling::k444;
  const std::unique_ptr<avifImage, ImageDeleter> yuv(avifImageCreate(
      static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), 8, PixelFormatOf(options.jpegSubsampling)));
  const std::unique_ptr<avifEncoder, EncoderDeleter> encoder(avifEncoderCreate());
  if (!yuv || !encoder) {
    *why = ResultText(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    return false;
  }
  if (request.metadata) SetMetadata(*request.metadata, yuv.get());
  request.progress(0, kStages);
  avifResult result = FillImage(image, lossless, yuv.get());
  // The settings have to be in place before avifEncoderAddImage, which encodes with them.
  ChooseSettings(options, quality, encoder.get());
  if (result == AVIF_RESULT_OK) {
    request.progress(1, kStages);
    result = avifEncoderAddImage(encoder.get(), yuv.get(), 1, AVIF_ADD_IMAGE_FLAG_SINGLE);
  }
  avifRWData output = AVIF_DATA_EMPTY;
  if (result == AVIF_RESULT_OK) {
    request.progress(2, kStages);
    result = avifEncoderFinish(encoder.get(), &output);
  }
  if (result != AVIF_RESULT_OK) {
    avifRWDataFree(&output);
    *why = ResultText(result, encoder.get());
    return false;
  }
  // `output` has no owner that frees it, so a failed copy is caught here, where it can still be
  // released, and not left to WriteAvifFile.
  try {
    bytes->assign(output.data, output.data + output.size);
  } catch (const std::bad_alloc&) {
    avifRWDataFree(&output);
    *why = "there is not enough memory for the encoded bytes";
    return false;
  }
  avifRWDataFree(&output);
  request.progress(kStages, kStages);
  return true;
}

}  // namespace

int AvifQuantizer(int quality) {
  // Adding 50 rounds to the nearest step: quality 90 gives (10 * 63 + 50) / 100 = 6, and 100 gives
  // 0. Quality 0 or below counts as 1, which gives 62.
  const int clamped = std::clamp(quality, 1, 100);
  return ((100 - clamped) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100;
}

bool WriteAvifFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string* why) {
  const Image& image = request.image;
  // A side of exactly 65536 passes, as AV1 stores each side less one. Checked before libavif is
  // asked for any memory.
  if (image.width > kMaxAvifSide || image.height > kMaxAvifSide) {
    *why = SideLimitText("AVIF", kMaxAvifSide, image.width, image.height);
    return false;
  }
  try {
    return Encode(request, bytes, why);
  } catch (const std::bad_alloc&) {
    *why = ResultText(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    return false;
  }
}
