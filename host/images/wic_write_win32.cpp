// Writing through the imaging component, into bytes in memory: the formats
// the format table gives the system's encoders (BMP, TIFF).
#include <new>

#include <objidl.h>
#include <ocidl.h>

#include "host/images/byte_stream_win32.h"
#include "host/images/format_table.h"
#include "host/images/wic_win32.h"

namespace {

// The system's container of each format it may be asked to write.
const GUID& ContainerOf(OutputFormat format) {
  static const struct {
    OutputFormat format;
    const GUID* container;
  } kContainers[] = {
      {OutputFormat::kPng, &GUID_ContainerFormatPng},   {OutputFormat::kJpeg, &GUID_ContainerFormatJpeg},
      {OutputFormat::kBmp, &GUID_ContainerFormatBmp},   {OutputFormat::kTiff, &GUID_ContainerFormatTiff},
      {OutputFormat::kGif, &GUID_ContainerFormatGif},   {OutputFormat::kWebp, &GUID_ContainerFormatWebp},
  };
  // A linear search by format; the table holds the addresses of the system's constants, so the
  // reference returned outlives the call.
  for (const auto& each : kContainers) {
    if (each.format == format) return *each.container;
  }
  // No encoder has this container, so CreateEncoder fails and Write reports that the encoder
  // cannot be started.
  return GUID_NULL;
}

// Rows in the pixel format the frame took: BGR as the picture holds them,
// or BGRA put together from the picture and its alpha plane.
HRESULT WriteRows(IWICBitmapFrameEncode* frame, const Image& image, bool withAlpha, const StageProgress& progress) {
  const UINT width = static_cast<UINT>(image.width);
  const UINT height = static_cast<UINT>(image.height);
  if (!withAlpha) {
    const UINT stride = 3 * width;
    // At most 64 MB a call, but at least one row so that the loop advances: at 4000 pixels wide
    // the stride is 12000 bytes and a band is 5592 rows.
    const UINT band = std::max<UINT>(1, (64u << 20) / stride);
    for (UINT top = 0; top < height; top += band) {
      const UINT rows = std::min(band, height - top);
      // The picture's rows lie end to end without padding, so a whole band goes from its own
      // memory without a copy. The cast is there because WritePixels takes a non-const pointer,
      // though it only reads.
      const HRESULT result = frame->WritePixels(rows, stride, stride * rows, const_cast<BYTE*>(image.Row(top)));
      if (FAILED(result)) return result;
      progress(static_cast<uint64_t>(top + rows) * width, static_cast<uint64_t>(height) * width);
    }
    return S_OK;
  }
  const UINT stride = 4 * width;
  const UINT band = std::max<UINT>(1, (16u << 20) / stride);
  // Sized by the smaller of band and height, so a 100 by 100 picture takes 40000 bytes and not 16
  // MB. The buffer is reused for each band.
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * std::min<UINT>(band, height));
  for (UINT top = 0; top < height; top += band) {
    // The last band may be shorter: 2500 rows in bands of 1048 go as 1048, 1048 and 404.
    const UINT count = std::min(band, height - top);
    for (UINT row = 0; row < count; ++row) RowToBgra(image, static_cast<int32_t>(top + row), &rows[row * stride]);
    const HRESULT result = frame->WritePixels(count, stride, stride * count, rows.data());
    if (FAILED(result)) return result;
    progress(static_cast<uint64_t>(top + count) * width, static_cast<uint64_t>(height) * width);
  }
  return S_OK;
}

// For an encoder that wants another pixel format: the image as a bitmap,
// converted on the fly.
HRESULT WriteConverted(const Imaging& imaging, IWICBitmapFrameEncode* frame, const Image& image,
                       const WICPixelFormatGUID& format, bool withAlpha) {
  std::vector<uint8_t> bgra;
  // Only a picture with alpha needs a second full-size buffer, since its colour and alpha lie in
  // separate planes; an opaque one is handed over from its own BGR bytes.
  if (withAlpha) {
    try {
      bgra.resize(4 * image.Pixels());
    } catch (const std::bad_alloc&) {
      // Turned into an HRESULT so that Write reports it like a failure of the encoder.
      return E_OUTOFMEMORY;
    }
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
  // The null rectangle means the whole picture.
  if (SUCCEEDED(result)) result = frame->WriteSource(converter.get(), nullptr);
  return result;
}

// The colour profile through the encoder itself, for the formats whose
// layout the host does not write into (TIFF). Under Wine this answers
// E_NOTIMPL, and the caller finds the profile missing.
void SetColourProfile(const Imaging& imaging, IWICBitmapFrameEncode* frame, const std::vector<uint8_t>& icc) {
  // A failure at any step here just returns: the picture is still written, without its profile.
  Com<IWICColorContext> context;
  if (FAILED(imaging.factory()->CreateColorContext(context.Out()))) return;
  if (FAILED(context->InitializeFromMemory(icc.data(), static_cast<UINT>(icc.size())))) return;
  IWICColorContext* contexts[1] = {context.get()};
  frame->SetColorContexts(1, contexts);
}

// Dots per inch for the system's encoders, which take nothing else.
void DotsPerInch(const Resolution& resolution, double* x, double* y) {
  *x = *y = 96;
  // Written as a negated comparison so that NaN, as well as zero and negative values, leaves both
  // axes at 96.
  if (!(resolution.x > 0) || !(resolution.y > 0)) return;
  switch (resolution.unit) {
    case Resolution::Unit::kNone:
    // An aspect gives only the pixel's shape and no physical size, so 96 stays.
    case Resolution::Unit::kAspect: return;
    case Resolution::Unit::kPerInch: *x = resolution.x, *y = resolution.y; return;
    // An inch is 2.54 cm, so 100 dots per centimetre become 254 per inch; likewise 3780 per metre
    // become about 96.01 below.
    case Resolution::Unit::kPerCentimetre: *x = resolution.x * 2.54, *y = resolution.y * 2.54; return;
    case Resolution::Unit::kPerMetre: *x = resolution.x * 0.0254, *y = resolution.y * 0.0254; return;
  }
}

}  // namespace

// Each step runs only when those before it succeeded, so `result` keeps the first failure for the
// message. The order is the encoder's own: the frame is initialized before its size, pixel format
// and profile are set, and these come before the pixels.
bool WicImaging::Write(const WriteRequest& request, std::vector<uint8_t>* bytes, std::string* why) {
  const Imaging& imaging = imaging_;
  const Image& image = request.image;
  const Metadata* metadata = request.metadata;
  const OutputFormat format = request.options.format;
  double dpiX, dpiY;
  DotsPerInch(request.resolution, &dpiX, &dpiY);
  Com<IStream> stream;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> properties;
  // Names the stage for the error message; a failed commit is reported under the later text, as a
  // failure to encode the pixels.
  const char* step = "cannot start the encoder";
  *stream.Out() = CreateByteStream();
  HRESULT result = stream ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(result)) result = imaging.factory()->CreateEncoder(ContainerOf(format), nullptr, encoder.Out());
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.Out(), properties.Out());
  if (SUCCEEDED(result)) result = frame->Initialize(properties.get());
  if (SUCCEEDED(result)) result = frame->SetSize(image.width, image.height);
  // The result is not kept, so an encoder that refuses the resolution does not stop the write.
  if (SUCCEEDED(result)) frame->SetResolution(dpiX, dpiY);
  // An alpha plane that is opaque throughout is left out, which takes three bytes a pixel and not
  // four.
  const bool withAlpha = FormatKeepsAlpha(format) && HasTransparency(image);
  const WICPixelFormatGUID wanted = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  WICPixelFormatGUID taken = wanted;
  // The encoder replaces `taken` with the nearest format it supports, which is why `wanted` is
  // kept apart: comparing the two decides between writing rows directly and converting them first.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&taken);
  if (SUCCEEDED(result) && metadata && !metadata->icc.empty()) SetColourProfile(imaging, frame.get(), metadata->icc);
  if (SUCCEEDED(result)) {
    step = "cannot encode the pixels";
    result = IsEqualGUID(taken, wanted) ? WriteRows(frame.get(), image, withAlpha, request.progress)
                                        : WriteConverted(imaging, frame.get(), image, taken, withAlpha);
  }
  // The frame must be committed before the encoder, whose commit finishes the file in the stream.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  if (FAILED(result)) {
    *why = std::string(step) + " as " + FormatName(format) + " (" + ImagingErrorText(result) + ")";
    return false;
  }
  // Reached only after both commits, when the stream holds the complete file; on an earlier
  // failure the caller's `bytes` are left untouched.
  if (!ByteStreamContents(stream.get(), bytes)) {
    *why = "cannot collect the encoded bytes";
    return false;
  }
  return true;
}
