#include "host/images/avif_reader.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>


namespace {

struct DecoderDeleter {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// What libavif's answer means for the file, in the words of the host's
// other messages, with libavif's own detail where it gives one.
std::string ResultText(avifResult result, const avifDecoder& decoder) {
  const std::string detail = decoder.diag.error[0] ? std::string(" (") + decoder.diag.error + ")" : "";
  switch (result) {
    case AVIF_RESULT_OUT_OF_MEMORY: return "there is not enough memory to decode it";
    case AVIF_RESULT_TRUNCATED_DATA: return "the file is truncated" + detail;
    case AVIF_RESULT_NOT_IMPLEMENTED:
    case AVIF_RESULT_NO_CODEC_AVAILABLE: return "the file uses an AVIF feature libavif cannot decode" + detail;
    // libavif's detail names its own functions here.
    case AVIF_RESULT_DECODE_COLOR_FAILED: return "the file is corrupt (its AV1 picture cannot be decoded)";
    case AVIF_RESULT_DECODE_ALPHA_FAILED: return "the file is corrupt (its AV1 alpha cannot be decoded)";
    default: return std::string("the file is corrupt (") + (decoder.diag.error[0] ? decoder.diag.error : avifResultToString(result)) + ")";
  }
}

// The decoder over the file's bytes, its limits from --max-pixels.
avifDecoder* MakeDecoder(uint64_t maxPixels) {
  avifDecoder* decoder = avifDecoderCreate();
  if (!decoder) return nullptr;
  decoder->maxThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  decoder->imageSizeLimit = static_cast<uint32_t>(std::min<uint64_t>(maxPixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  decoder->imageDimensionLimit =
      static_cast<uint32_t>(std::min<uint64_t>({maxPixels, kMaxDecodedSide, AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT}));
  return decoder;
}

// EXIF as the host keeps it, a TIFF structure: libavif gives the item's
// bytes, which may still begin with their offset to the TIFF header or
// with "Exif\0\0".
void TakeExif(const avifRWData& exif, Metadata* metadata) {
  const uint8_t* bytes = exif.data;
  size_t size = exif.size;
  const auto isTiff = [](const uint8_t* p, size_t n) {
    return n >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) || (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
  };
  if (!isTiff(bytes, size) && size >= 4) {
    const uint64_t offset = 4 + (static_cast<uint64_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    if (offset < size && isTiff(bytes + offset, size - offset)) bytes += offset, size -= static_cast<size_t>(offset);
  }
  if (!isTiff(bytes, size) && size >= 6 && std::equal(bytes, bytes + 6, "Exif\0\0")) bytes += 6, size -= 6;
  metadata->exif.assign(bytes, bytes + size);
  metadata->kinds |= kExif;
}

// The colour profile, EXIF, XMP and the rotation and mirror.
void TakeMetadata(const avifImage& image, Metadata* metadata) {
  if (image.icc.size > 0) {
    metadata->icc.assign(image.icc.data, image.icc.data + image.icc.size);
    metadata->kinds |= kColourProfile;
  }
  if (image.exif.size > 0) TakeExif(image.exif, metadata);
  if (image.xmp.size > 0) {
    metadata->xmp.assign(reinterpret_cast<const char*>(image.xmp.data), image.xmp.size);
    metadata->kinds |= kXmp;
  }
  const int angle = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle & 3 : -1;
  const int mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) ? image.imir.mode & 1 : -1;
  metadata->containerOrientation = OrientationOfTransform(angle, mirror);
}

// The decoded frame as 8-bit BGR (BGRA with alpha, split afterwards),
// converted by libavif straight into the picture's rows.
bool ConvertPixels(const avifImage& frame, DecodedImage* decoded, std::string* why) {
  const bool alpha = frame.alphaPlane != nullptr;
  Image& image = decoded->image;
  if (!AllocateDecoded(&image, frame.width, frame.height, alpha, why)) return false;
  try {
    if (alpha) image.bgr.resize(4 * image.Pixels());
  } catch (const std::bad_alloc&) {
    image = Image();
    *why = "there is not enough memory for its " + SizeText(frame.width, frame.height) + " pixels";
    return false;
  }
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, &frame);
  rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
  rgb.depth = 8;
  // libavif's own conversion, the same in every build (with or without
  // libyuv), each sample rounded to the nearest 8-bit value.
  rgb.avoidLibYUV = AVIF_TRUE;
  rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;
  rgb.pixels = image.bgr.data();
  rgb.rowBytes = (alpha ? 4 : 3) * frame.width;
  const avifResult result = avifImageYUVToRGB(&frame, &rgb);
  if (result != AVIF_RESULT_OK) {
    image = Image();
    *why = result == AVIF_RESULT_OUT_OF_MEMORY ? "there is not enough memory to convert its pixels"
                                               : std::string("its pixels cannot be converted (") + avifResultToString(result) + ")";
    return false;
  }
  if (alpha) SplitBgra(&image);
  return true;
}

}  // namespace

int OrientationOfTransform(int angle, int mirror) {
  // [angle + 1][mirror + 1]: rows none, 0 to 3 quarter turns; columns no
  // mirror, top-bottom, left-right.
  static constexpr int kOrientations[5][3] = {{1, 4, 2}, {1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  return kOrientations[std::clamp(angle, -1, 3) + 1][std::clamp(mirror, -1, 1) + 1];
}

bool ReadAvif(const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  const uint64_t maxPixels = request.maxPixels;
  const std::unique_ptr<avifDecoder, DecoderDeleter> decoder(MakeDecoder(maxPixels));
  if (!decoder) {
    *why = "there is not enough memory to decode it";
    return false;
  }
  avifResult result = avifDecoderSetIOMemory(decoder.get(), request.data, request.size);
  if (result == AVIF_RESULT_OK) result = avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) {
    *why = ResultText(result, *decoder);
    return false;
  }
  const avifImage& frame = *decoder->image;
  if (!CheckDecodedSize(frame.width, frame.height, maxPixels, why)) return false;
  if (frame.width == 0 || frame.height == 0) {
    *why = "the image has no pixels";
    return false;
  }
  decoded->frames = std::max<uint32_t>(1, static_cast<uint32_t>(decoder->imageCount));
  decoded->resolution = decoded->container.resolution;
  decoded->container.bitsPerChannel = static_cast<int>(frame.depth);
  const uint64_t pixels = static_cast<uint64_t>(frame.width) * frame.height;
  request.progress(0, pixels);
  result = avifDecoderNextImage(decoder.get());
  if (result != AVIF_RESULT_OK) {
    *why = ResultText(result, *decoder);
    return false;
  }
  try {
    TakeMetadata(*decoder->image, &decoded->container.metadata);
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory for its metadata";
    return false;
  }
  if (!ConvertPixels(*decoder->image, decoded, why)) return false;
  request.progress(pixels, pixels);
  return true;
}
