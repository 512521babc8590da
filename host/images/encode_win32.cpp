// Encoding into bytes in memory; the caller decides where they go. PNG,
// JPEG, GIF and WebP by the host's own writers, BMP and TIFF through the
// imaging component.
#include <new>

#include <objidl.h>
#include <ocidl.h>

#include "host/images/avif_writer.h"
#include "host/images/byte_stream_win32.h"
#include "host/images/gif_writer.h"
#include "host/images/jpeg_writer.h"
#include "host/images/metadata_embed.h"
#include "host/images/png_writer.h"
#include "host/images/stage_progress.h"
#include "host/images/webp_writer.h"
#include "host/images/wic_win32.h"

namespace {

const GUID& ContainerOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return GUID_ContainerFormatPng;
    case OutputFormat::kJpeg: return GUID_ContainerFormatJpeg;
    case OutputFormat::kBmp: return GUID_ContainerFormatBmp;
    case OutputFormat::kTiff: return GUID_ContainerFormatTiff;
    case OutputFormat::kGif: return GUID_ContainerFormatGif;
    case OutputFormat::kWebp: return GUID_ContainerFormatWebp;
    case OutputFormat::kAvif: break;  // the host's own writer
  }
  return GUID_ContainerFormatPng;
}

// Rows in the pixel format the frame took: BGR as the picture holds them,
// or BGRA put together from the picture and its alpha plane.
HRESULT WriteRows(IWICBitmapFrameEncode* frame, const Image& image, bool withAlpha) {
  const UINT width = static_cast<UINT>(image.width);
  const UINT height = static_cast<UINT>(image.height);
  if (!withAlpha) {
    const UINT stride = 3 * width;
    // Bands of at most 64 MiB, so that progress is reported between calls: at 4000 pixels across
    // the stride is 12000 bytes and a band 5592 rows. The floor of 1 keeps the loop moving when
    // one row is larger than that. The width must be at least 1, as the stride is the divisor.
    const UINT band = std::max<UINT>(1, (64u << 20) / stride);
    for (UINT top = 0; top < height; top += band) {
      const UINT rows = std::min(band, height - top);
      // The picture's rows lie end to end without padding, so a band goes out straight from its
      // memory. The cast is there because WritePixels takes a non-const pointer to pixels it only
      // reads.
      const HRESULT result = frame->WritePixels(rows, stride, stride * rows, const_cast<BYTE*>(image.Row(top)));
      if (FAILED(result)) return result;
      // Widened before multiplying: 70000 × 70000 pixels would not fit in 32 bits.
      ReportStageProgress(static_cast<uint64_t>(top + rows) * width, static_cast<uint64_t>(height) * width);
    }
    return S_OK;
  }
  const UINT stride = 4 * width;
  // A smaller band than above, 16 MiB, because this path needs a buffer of its own for the
  // interleaved pixels: 1048 rows at 4000 across.
  const UINT band = std::max<UINT>(1, (16u << 20) / stride);
  // One buffer serves every band, and is no taller than the picture when that is shorter than a
  // band.
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * std::min<UINT>(band, height));
  for (UINT top = 0; top < height; top += band) {
    const UINT count = std::min(band, height - top);
    for (UINT row = 0; row < count; ++row) RowToBgra(image, static_cast<int32_t>(top + row), &rows[row * stride]);
    const HRESULT result = frame->WritePixels(count, stride, stride * count, rows.data());
    if (FAILED(result)) return result;
    ReportStageProgress(static_cast<uint64_t>(top + count) * width, static_cast<uint64_t>(height) * width);
  }
  return S_OK;
}

// For an encoder that wants another pixel format: the image as a bitmap,
// converted on the fly.
HRESULT WriteConverted(const Imaging& imaging, IWICBitmapFrameEncode* frame, const Image& image,
                       const WICPixelFormatGUID& format, bool withAlpha) {
  std::vector<uint8_t> bgra;
  if (withAlpha) {
    try {
      // The bitmap is made from one block of memory, so the whole picture is interleaved at once
      // here, not band by band as in WriteRows.
      bgra.resize(4 * image.Pixels());
    } catch (const std::bad_alloc&) {
      // Handed back as an HRESULT, so that EncodeImage words it like any other failed step.
      return E_OUTOFMEMORY;
    }
    // The row is widened first, since 4 × 30000 × 30000 is already past what an int32_t holds.
    for (int32_t row = 0; row < image.height; ++row) RowToBgra(image, row, &bgra[4 * static_cast<size_t>(row) * image.width]);
  }
  const UINT pixelBytes = withAlpha ? 4 : 3;
  BYTE* pixels = withAlpha ? bgra.data() : const_cast<BYTE*>(image.bgr.data());
  Com<IWICBitmap> bitmap;
  HRESULT result = imaging.factory()->CreateBitmapFromMemory(
      image.width, image.height, withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR,
      pixelBytes * image.width, static_cast<UINT>(pixelBytes * image.Pixels()), pixels, bitmap.Out());
  Com<IWICFormatConverter> converter;
  if (SUCCEEDED(result)) result = imaging.factory()->CreateFormatConverter(converter.Out());
  if (SUCCEEDED(result)) {
    result = converter->Initialize(bitmap.get(), format, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeMedianCut);
  }
  // The null rectangle means the whole picture. The encoder pulls its pixels through the converter
  // during this call.
  if (SUCCEEDED(result)) result = frame->WriteSource(converter.get(), nullptr);
  return result;
}

// The colour profile through the encoder itself, for the formats whose
// layout the host does not write into (TIFF). Under Wine this answers
// E_NOTIMPL, and the caller finds the profile missing.
void SetColourProfile(const Imaging& imaging, IWICBitmapFrameEncode* frame, const std::vector<uint8_t>& icc) {
  Com<IWICColorContext> context;
  // A failure at any step here is dropped: the encoding goes on, and the file is written without
  // the profile.
  if (FAILED(imaging.factory()->CreateColorContext(context.Out()))) return;
  if (FAILED(context->InitializeFromMemory(icc.data(), static_cast<UINT>(icc.size())))) return;
  IWICColorContext* contexts[1] = {context.get()};
  frame->SetColorContexts(1, contexts);
}

// Dots per inch for the system's encoders, which take nothing else.
void DotsPerInch(const Resolution& resolution, double* x, double* y) {
  *x = *y = 96;
  // Written as a negated comparison so that NaN is turned away along with zero and negatives. One
  // bad axis leaves both at 96.
  if (!(resolution.x > 0) || !(resolution.y > 0)) return;
  switch (resolution.unit) {
    case Resolution::Unit::kNone:
    // Neither states a physical size, so there is nothing to convert and 96 stands.
    case Resolution::Unit::kAspect: return;
    case Resolution::Unit::kPerInch: *x = resolution.x, *y = resolution.y; return;
    case Resolution::Unit::kPerCentimetre: *x = resolution.x * 2.54, *y = resolution.y * 2.54; return;
    // An inch is 0.0254 metres, so 11811 per metre comes out as 299.9994 dots per inch.
    case Resolution::Unit::kPerMetre: *x = resolution.x * 0.0254, *y = resolution.y * 0.0254; return;
  }
}

}  // namespace

// Picks the writer by format and leaves the result in `bytes`; on false, `why` holds the reason.
// `metadata` and `findings` may be null: without metadata the writers get empty lists or the null
// itself, and without findings the GIF colours go unreported.
bool EncodeImage(const Imaging& imaging, const Image& image, const EncodeOptions& options,
                 const Resolution& resolution, const Metadata* metadata, std::vector<uint8_t>* bytes,
                 EncodeFindings* findings, std::string* why) {
  const OutputFormat format = options.format;
  if (format == OutputFormat::kPng) {
    PngWriteOptions png;
    png.level = options.pngLevel;
    png.threads = options.threads;
    *bytes = WritePng(image, resolution, metadata ? PngMetadataChunks(*metadata) : std::vector<PngChunkData>{}, png);
    return true;
  }
  if (format == OutputFormat::kJpeg) {  // libjpeg-turbo, the same on every system
    const std::vector<JpegSegmentData> segments = metadata ? JpegMetadataSegments(*metadata) : std::vector<JpegSegmentData>{};
    return WriteJpeg(image, options, resolution, segments, bytes, why);
  }
  if (format == OutputFormat::kGif) {  // the host's own writer: exact colours, transparency, comments
    // The findings entry is created before the writer runs, so it exists even when the GIF fails.
    // The other formats leave it untouched.
    return EncodeGif(image, metadata ? metadata->comments : std::vector<std::string>(), bytes, why,
                     findings ? &findings->gifColours.emplace() : nullptr);
  }
  if (format == OutputFormat::kWebp) return WriteWebp(image, options, metadata, bytes, why);  // libwebp
  if (format == OutputFormat::kAvif) return WriteAvif(image, options, metadata, bytes, why);  // libavif over aom
  // Only BMP and TIFF come this far. From here each step runs only if those before it succeeded,
  // so `result` keeps the first failure for the message at the end.
  double dpiX, dpiY;
  DotsPerInch(resolution, &dpiX, &dpiY);
  Com<IStream> stream;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> properties;
  // The opening words of the error message, changed once the setup is done and the pixels are
  // next.
  const char* step = "cannot start the encoder";
  *stream.Out() = CreateByteStream();
  HRESULT result = stream ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(result)) result = imaging.factory()->CreateEncoder(ContainerOf(format), nullptr, encoder.Out());
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.Out(), properties.Out());
  if (SUCCEEDED(result)) result = frame->Initialize(properties.get());
  if (SUCCEEDED(result)) result = frame->SetSize(image.width, image.height);
  // The result is not kept: an encoder that refuses the resolution does not fail the picture.
  if (SUCCEEDED(result)) frame->SetResolution(dpiX, dpiY);
  // A picture without transparency is written as 24-bit BGR even where the format could hold
  // alpha.
  const bool withAlpha = FormatKeepsAlpha(format) && HasTransparency(image);
  const WICPixelFormatGUID wanted = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  WICPixelFormatGUID taken = wanted;
  // The encoder may replace `taken` with the nearest format it supports, which is why it is a
  // copy: comparing it with `wanted` below decides between plain rows and a conversion.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&taken);
  if (SUCCEEDED(result) && metadata && !metadata->icc.empty()) SetColourProfile(imaging, frame.get(), metadata->icc);
  if (SUCCEEDED(result)) {
    step = "cannot encode the pixels";
    result = IsEqualGUID(taken, wanted) ? WriteRows(frame.get(), image, withAlpha)
                                        : WriteConverted(imaging, frame.get(), image, taken, withAlpha);
  }
  // The frame has to be committed before the encoder, and the encoder before the stream is read,
  // or the file would be incomplete.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  if (FAILED(result)) {
    *why = std::string(step) + " as " + FormatName(format) + " (" + ImagingErrorText(result) + ")";
    return false;
  }
  if (!ByteStreamContents(stream.get(), bytes)) {
    *why = "cannot collect the encoded bytes";
    return false;
  }
  return true;
}
