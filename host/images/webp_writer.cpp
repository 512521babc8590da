#include "host/images/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <new>

#include "host/images/webp_writer_choice.h"

namespace {

struct PictureFree {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// libwebp's output, appended to the caller's bytes as it comes.
int AppendBytes(const uint8_t* data, size_t size, const WebPPicture* picture) {
  try {
    auto* out = static_cast<std::vector<uint8_t>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// libwebp's percentage, to whoever the call's progress tells; libwebp calls
// it on the encoding thread only.
int Progress(int percent, const WebPPicture* picture) {
  (*static_cast<const StageProgress*>(picture->user_data))(static_cast<uint64_t>(percent), 100);
  return 1;
}

std::string EncodeErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "there is not enough memory to encode it as WebP";
    case VP8_ENC_ERROR_BAD_WRITE: return "there is not enough memory for the encoded bytes";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the encoded picture is larger than a WebP file can hold (4 GB)";
    default: return "libwebp cannot encode it (error " + std::to_string(static_cast<int>(error)) + ")";
  }
}

// The encoder's choices. Lossless by default, at kLosslessEffort and
// kLosslessMethod, keeping the colour of transparent pixels too.
// Near-lossless at its level (each pixel off by at most 1 at 80-99, 2 at
// 60-79, 4 at 40-59, ... where its neighbours differ little, so lines and
// edges stay exact); libwebp adjusts no pixel near-losslessly while it must
// keep the colours of transparent ones exactly. Lossy as cwebp -q N
// -sharp_yuv: VP8 (always 4:2:0) at that quality, with libwebp's other
// defaults, through the sharp RGB to YUV conversion, which keeps a coloured
// line's brightness where its colour is shared with its neighbours.
bool ChooseCompression(const EncodeOptions& options, WebPConfig* config) {
  if (!WebPConfigInit(config)) return false;
  switch (WebpKindOf(options)) {
    case WebpKind::kLossy:
      config->quality = static_cast<float>(options.jpegQuality);
      config->use_sharp_yuv = 1;
      break;
    case WebpKind::kNearLossless:
      config->lossless = 1;
      config->near_lossless = options.nearLossless;
      break;
    case WebpKind::kLossless:
      config->lossless = 1;
      config->quality = kLosslessEffort;
      config->method = kLosslessMethod;
      config->exact = 1;
      break;
  }
  config->thread_level = 1;
  return WebPValidateConfig(config) != 0;
}

// The picture as libwebp's 32-bit ARGB, which on this little-endian machine
// is blue, green, red, alpha bytes: the rows as RowToBgra writes them.
bool FillPicture(const Image& image, WebPPicture* picture) {
  picture->width = image.width;
  picture->height = image.height;
  picture->use_argb = 1;
  if (!WebPPictureAlloc(picture)) return false;
  for (int32_t row = 0; row < image.height; ++row) {
    RowToBgra(image, row, reinterpret_cast<uint8_t*>(picture->argb + static_cast<size_t>(row) * picture->argb_stride));
  }
  return true;
}

// The colour profile, EXIF and XMP around the encoded picture, in the
// chunks and the order the format gives them.
bool AddMetadata(const Metadata& metadata, std::vector<uint8_t>* bytes, std::string* why) {
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
  const WebPData picture = {bytes->data(), bytes->size()};
  bool ok = mux && WebPMuxSetImage(mux.get(), &picture, 0) == WEBP_MUX_OK;
  const auto chunk = [&](const char* name, const uint8_t* data, size_t size) {
    const WebPData piece = {data, size};
    if (ok && size > 0) ok = WebPMuxSetChunk(mux.get(), name, &piece, 0) == WEBP_MUX_OK;
  };
  chunk("ICCP", metadata.icc.data(), metadata.icc.size());
  chunk("EXIF", metadata.exif.data(), metadata.exif.size());
  chunk("XMP ", reinterpret_cast<const uint8_t*>(metadata.xmp.data()), metadata.xmp.size());
  WebPData assembled;
  WebPDataInit(&assembled);
  if (ok) ok = WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
  if (!ok) {
    WebPDataClear(&assembled);
    *why = "cannot put the metadata into the WebP file (not enough memory)";
    return false;
  }
  try {
    bytes->assign(assembled.bytes, assembled.bytes + assembled.size);
  } catch (const std::bad_alloc&) {
    WebPDataClear(&assembled);
    *why = "there is not enough memory for the encoded bytes";
    return false;
  }
  WebPDataClear(&assembled);
  return true;
}

}  // namespace

bool WriteWebpFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string* why) {
  const Image& image = request.image;
  const EncodeOptions& options = request.options;
  const Metadata* metadata = request.metadata;
  if (image.width > kMaxWebpSide || image.height > kMaxWebpSide) {
    *why = SideLimitText("WebP", kMaxWebpSide, image.width, image.height);
    return false;
  }
  WebPConfig config;
  WebPPicture picture;
  if (!ChooseCompression(options, &config) || !WebPPictureInit(&picture)) {
    *why = "libwebp cannot be used (its version differs)";
    return false;
  }
  const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
  if (!FillPicture(image, &picture)) {
    *why = EncodeErrorText(VP8_ENC_ERROR_OUT_OF_MEMORY);
    return false;
  }
  bytes->clear();
  picture.writer = AppendBytes;
  picture.custom_ptr = bytes;
  picture.progress_hook = Progress;
  picture.user_data = const_cast<StageProgress*>(&request.progress);
  request.progress(0, 100);
  if (!WebPEncode(&config, &picture)) {
    *why = EncodeErrorText(picture.error_code);
    return false;
  }
  if (metadata && (!metadata->icc.empty() || !metadata->exif.empty() || !metadata->xmp.empty())) {
    return AddMetadata(*metadata, bytes, why);
  }
  return true;
}
