#include "host/images/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>


namespace {

// What libwebp's answer means for the file, in the words of the host's other
// messages.
std::string StatusText(VP8StatusCode status, uint32_t width, uint32_t height) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "there is not enough memory for its " + SizeText(width, height) + " pixels";
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: return "the file is truncated";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "the file uses a WebP feature libwebp cannot decode";
    default: return "the file is corrupt (its WebP image data is broken)";
  }
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct IteratorReleaser {
  void operator()(WebPIterator* iterator) const { WebPDemuxReleaseIterator(iterator); }
};
struct IdecDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// The colour profile, EXIF and XMP through libwebp's demux, where the scan
// left them out; and the frame count.
void TakeChunks(const WebPDemuxer* demux, DecodedImage* decoded) {
  Metadata& metadata = decoded->container.metadata;
  const auto chunk = [&](const char* name, MetadataKind kind, auto* out) {
    WebPChunkIterator iterator;
    if ((metadata.broken & kind) || !WebPDemuxGetChunk(demux, name, 1, &iterator)) return;
    const uint8_t* bytes = iterator.chunk.bytes;
    size_t size = iterator.chunk.size;
    if (kind == kExif && size >= 6 && std::equal(bytes, bytes + 6, "Exif\0\0")) {
      bytes += 6;
      size -= 6;
    }
    if (out->empty()) out->assign(bytes, bytes + size);
    metadata.kinds |= kind;
    WebPDemuxReleaseChunkIterator(&iterator);
  };
  chunk("ICCP", kColourProfile, &metadata.icc);
  chunk("EXIF", kExif, &metadata.exif);
  chunk("XMP ", kXmp, &metadata.xmp);
  decoded->frames = std::max<uint32_t>(decoded->frames, WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
}

// A still picture, decoded by libwebp straight into the rows (3-byte BGR;
// with alpha, 4-byte BGRA split afterwards), fed to its incremental decoder
// a part at a time so that the progress line moves.
bool ReadStill(const ReadRequest& request, const WebPBitstreamFeatures& features, DecodedImage* decoded,
               std::string* why) {
  const uint8_t* const data = request.data;
  const size_t size = request.size;
  const StageProgress& progress = request.progress;
  const uint32_t width = static_cast<uint32_t>(features.width), height = static_cast<uint32_t>(features.height);
  const bool alpha = features.has_alpha != 0;
  Image& image = decoded->image;
  if (!AllocateDecoded(&image, width, height, alpha, why)) return false;
  const size_t pixels = image.Pixels();
  const int pixelBytes = alpha ? 4 : 3;
  try {
    if (alpha) image.bgr.resize(4 * pixels);
  } catch (const std::bad_alloc&) {
    image = Image();
    *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
    return false;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    *why = "libwebp cannot be used (its version differs)";
    return false;
  }
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bgr.data();
  config.output.u.RGBA.stride = pixelBytes * static_cast<int>(width);
  config.output.u.RGBA.size = image.bgr.size();
  const std::unique_ptr<WebPIDecoder, IdecDeleter> decoder(WebPIDecode(nullptr, 0, &config));
  if (!decoder) {
    *why = StatusText(VP8_STATUS_OUT_OF_MEMORY, width, height);
    return false;
  }
  progress(0, pixels);
  // In at least 32 parts, so that a progress line moves.
  const size_t part = std::max<size_t>(size / 32, 64 << 10);
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (size_t fed = std::min(size, part); status == VP8_STATUS_SUSPENDED; fed = std::min(size, fed + part)) {
    status = WebPIUpdate(decoder.get(), data, fed);
    int rows = 0;
    if (WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr)) {
      progress(static_cast<uint64_t>(rows) * width, pixels);
    }
    if (fed == size && status == VP8_STATUS_SUSPENDED) break;
  }
  if (status != VP8_STATUS_OK) {
    image = Image();
    *why = StatusText(status, width, height);
    return false;
  }
  if (alpha) SplitBgra(&image);
  progress(pixels, pixels);
  return true;
}

// The frame `piece` on a canvas of `width` × `height` at (x, y), the rest
// transparent black.
bool PlaceOnCanvas(const Image& piece, uint32_t x, uint32_t y, uint32_t width, uint32_t height, Image* canvas,
                   std::string* why) {
  if (!AllocateDecoded(canvas, width, height, true, why)) return false;
  std::fill(canvas->alpha.begin(), canvas->alpha.end(), uint8_t{0});
  for (int32_t row = 0; row < piece.height; ++row) {
    const size_t at = static_cast<size_t>(y + static_cast<uint32_t>(row)) * width + x;
    std::copy_n(piece.Row(row), 3 * static_cast<size_t>(piece.width), canvas->bgr.data() + 3 * at);
    for (int32_t column = 0; column < piece.width; ++column) {
      canvas->alpha[at + static_cast<size_t>(column)] = piece.AlphaAt(static_cast<size_t>(row) * piece.width + column);
    }
  }
  return true;
}

// An animation's first frame as a viewer shows it: on the canvas, which is
// transparent black where the frame does not cover it (the first frame is
// drawn as it is, never blended). The frame is decoded alone, straight into
// the picture where it covers the canvas: no canvas of libwebp's own is
// made, so a canvas of 16777216 × 16 with a 1 × 1 frame costs the picture
// and nothing more.
bool ReadFirstFrame(const WebPDemuxer* demux, const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux, 1, &frame)) {
    *why = "the file is corrupt (its animation cannot be read)";
    return false;
  }
  const std::unique_ptr<WebPIterator, IteratorReleaser> release(&frame);
  const uint32_t width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  const uint32_t x = static_cast<uint32_t>(frame.x_offset), y = static_cast<uint32_t>(frame.y_offset);
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  if (status != VP8_STATUS_OK) {
    *why = StatusText(status, width, height);
    return false;
  }
  if (features.width != frame.width || features.height != frame.height ||
      x + static_cast<uint64_t>(frame.width) > width || y + static_cast<uint64_t>(frame.height) > height) {
    *why = "the file is corrupt (its first frame does not fit its canvas)";
    return false;
  }
  const ReadRequest fragment = {frame.fragment.bytes, frame.fragment.size, request.maxPixels, request.progress};
  if (x == 0 && y == 0 && static_cast<uint32_t>(frame.width) == width && static_cast<uint32_t>(frame.height) == height) {
    return ReadStill(fragment, features, decoded, why);
  }
  DecodedImage piece;
  if (!ReadStill(fragment, features, &piece, why)) return false;
  return PlaceOnCanvas(piece.image, x, y, width, height, &decoded->image, why);
}

}  // namespace

bool ReadWebp(const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  const uint8_t* const data = request.data;
  const size_t size = request.size;
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) {
    *why = StatusText(status, 0, 0);
    return false;
  }
  if (features.width <= 0 || features.height <= 0) {
    *why = "the image has no pixels";
    return false;
  }
  if (!CheckDecodedSize(static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height), request.maxPixels,
                        why)) {
    return false;
  }
  decoded->frames = decoded->container.frames;
  decoded->resolution = decoded->container.resolution;
  const WebPData file = {data, size};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&file));
  if (demux) TakeChunks(demux.get(), decoded);
  if (features.has_animation) {
    if (!demux) {
      *why = "the file is corrupt (its animation cannot be read)";
      return false;
    }
    return ReadFirstFrame(demux.get(), request, decoded, why);
  }
  return ReadStill(request, features, decoded, why);
}
