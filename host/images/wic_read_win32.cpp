// Reading through the imaging component: the formats the format table
// gives the system (BMP, TIFF, GIF, and whatever codecs it has), after the
// container scan.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/images/unset_pixels.h"
#include "host/images/wic_win32.h"

namespace {

// The colour profile as bytes, when the container scan could not unpack it
// (a PNG's is compressed) and the decoder can.
void ReadColourProfile(const Imaging& imaging, IWICBitmapFrameDecode* frame, Metadata* metadata) {
  UINT count = 0;
  if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) return;
  Com<IWICColorContext> context;
  if (FAILED(imaging.factory()->CreateColorContext(context.Out()))) return;
  IWICColorContext* contexts[1] = {context.get()};
  UINT got = 0;
  if (FAILED(frame->GetColorContexts(1, contexts, &got)) || got == 0) return;
  WICColorContextType type = WICColorContextUninitialized;
  UINT size = 0;
  if (FAILED(context->GetType(&type)) || type != WICColorContextProfile) return;
  if (FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0) return;
  std::vector<uint8_t> profile(size);
  if (SUCCEEDED(context->GetProfileBytes(size, profile.data(), &size))) {
    metadata->icc = std::move(profile);
    metadata->kinds |= kColourProfile;
  }
}

// The decoder over the mapped bytes and its first frame, whose size is
// checked as the header's was; the frame count into `decoded`.
bool OpenFirstFrame(const Imaging& imaging, const uint8_t* data, size_t size, uint64_t maxPixels, Com<IWICStream>* stream,
                    Com<IWICBitmapDecoder>* decoder, Com<IWICBitmapFrameDecode>* frame, DecodedImage* decoded,
                    std::string* why) {
  HRESULT result = imaging.factory()->CreateStream(stream->Out());
  if (SUCCEEDED(result)) {
    result = (*stream)->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  }
  if (SUCCEEDED(result)) {
    result = imaging.factory()->CreateDecoderFromStream(stream->get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                        decoder->Out());
  }
  if (FAILED(result)) {
    const bool known = decoded->container.container != Container::kUnknown;
    decoded->notRead = known && result == WINCODEC_ERR_COMPONENTNOTFOUND;  // no codec of that format here
    *why = !known ? "it is not an image this system can read"
                  : "the file is corrupt or uses a variant this system cannot decode (" + ImagingErrorText(result) + ")";
    return false;
  }
  UINT frames = 0;
  if (FAILED((*decoder)->GetFrameCount(&frames)) || frames == 0) frames = 1;
  decoded->frames = std::max<UINT>(frames, decoded->container.frames);
  UINT width = 0, height = 0;
  result = (*decoder)->GetFrame(0, frame->Out());
  if (SUCCEEDED(result)) result = (*frame)->GetSize(&width, &height);
  if (FAILED(result)) {
    *why = "the file is corrupt (" + ImagingErrorText(result) + ")";
    return false;
  }
  if (!CheckDecodedSize(width, height, maxPixels, why)) return false;
  if (width == 0 || height == 0) {
    *why = "the image has no pixels";
    return false;
  }
  return true;
}

// The file's own statement of its resolution where the scan reads the
// format (none stays none, a pixel shape stays a shape); the decoder's dots
// per inch, which it makes up where the file says nothing, only for formats
// the scan does not know. The colour profile from the decoder when the scan
// could not unpack it.
void TakeResolutionAndProfile(const Imaging& imaging, IWICBitmapFrameDecode* frame, DecodedImage* decoded) {
  if (decoded->container.container != Container::kUnknown) {
    decoded->resolution = decoded->container.resolution;
  } else {
    double dpiX = 0, dpiY = 0;
    frame->GetResolution(&dpiX, &dpiY);
    if (dpiX > 0 && dpiY > 0) decoded->resolution = {Resolution::Unit::kPerInch, dpiX, dpiY};
  }
  if (!(decoded->container.metadata.kinds & kColourProfile) || decoded->container.metadata.icc.empty()) {
    ReadColourProfile(imaging, frame, &decoded->container.metadata);
  }
}

// The formats of 16-bit samples, which are read as they are and made 8-bit
// here by rounding: the system's converter to 8 bits takes the high byte.
// Where red, green, blue and alpha sit among a pixel's samples (alpha -1:
// none).
struct WideFormat {
  const GUID* format;
  int channels;
  int red, green, blue, alpha;
};
const WideFormat kWideFormats[] = {
    {&GUID_WICPixelFormat48bppRGB, 3, 0, 1, 2, -1},   {&GUID_WICPixelFormat48bppBGR, 3, 2, 1, 0, -1},
    {&GUID_WICPixelFormat64bppRGBA, 4, 0, 1, 2, 3},   {&GUID_WICPixelFormat64bppBGRA, 4, 2, 1, 0, 3},
    {&GUID_WICPixelFormat16bppGray, 1, 0, 0, 0, -1},
};

const WideFormat* WideFormatOf(IWICBitmapFrameDecode* frame) {
  WICPixelFormatGUID format = {};
  if (FAILED(frame->GetPixelFormat(&format))) return nullptr;
  for (const WideFormat& wide : kWideFormats) {
    if (IsEqualGUID(format, *wide.format)) return &wide;
  }
  return nullptr;
}

// One row of 16-bit samples as 32-bit BGRA, each sample rounded.
void WideRowToBgra(const WideFormat& wide, const uint8_t* row, UINT width, uint8_t* bgra) {
  const auto sample = [&](UINT x, int channel) {
    uint16_t value;
    memcpy(&value, row + 2 * (static_cast<size_t>(x) * wide.channels + channel), 2);
    return Round16To8(value);
  };
  for (UINT x = 0; x < width; ++x, bgra += 4) {
    bgra[0] = sample(x, wide.blue);
    bgra[1] = sample(x, wide.green);
    bgra[2] = sample(x, wide.red);
    bgra[3] = wide.alpha < 0 ? 255 : sample(x, wide.alpha);
  }
}

// The frame's pixels into the decoded image, through a band of 32-bit
// BGRA (or of the frame's own 16-bit samples); the alpha plane is made only
// when a pixel is not opaque.
bool CopyPixels(const Imaging& imaging, IWICBitmapFrameDecode* frame, const StageProgress& progress,
                DecodedImage* decoded, std::string* why) {
  UINT width = 0, height = 0;
  frame->GetSize(&width, &height);
  const WideFormat* wide = WideFormatOf(frame);
  Com<IWICFormatConverter> converter;
  IWICBitmapSource* source = frame;
  if (!wide) {
    HRESULT result = imaging.factory()->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(result)) {
      result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom);
    }
    if (FAILED(result)) {
      *why = "its pixels cannot be converted to 8-bit colour (" + ImagingErrorText(result) + ")";
      return false;
    }
    source = converter.get();
  }
  // In bands of at most 4 MB, and at least 32 of them, so that a progress
  // line moves.
  const UINT stride = (wide ? 2 * wide->channels : 4) * width;
  const UINT band = std::max<UINT>(1, std::min((4u << 20) / stride, (height + 31) / 32));
  std::vector<uint8_t> rows, bgra;
  if (!AllocateDecoded(&decoded->image, width, height, false, why)) return false;
  try {
    rows.resize(static_cast<size_t>(stride) * band);
    if (wide) bgra.resize(4 * static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    decoded->image = Image();
    *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
    return false;
  }
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  progress(0, pixels);
  for (UINT top = 0; top < height; top += band) {
    const WICRect rect = {0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(std::min(band, height - top))};
    const HRESULT result = source->CopyPixels(&rect, stride, stride * rect.Height, rows.data());
    if (FAILED(result)) {
      *why = "the file is corrupt (" + ImagingErrorText(result) + ")";
      return false;
    }
    try {
      for (INT row = 0; row < rect.Height; ++row) {
        const uint8_t* pixels8 = &rows[static_cast<size_t>(row) * stride];
        if (wide) {
          WideRowToBgra(*wide, pixels8, width, bgra.data());
          pixels8 = bgra.data();
        }
        RowFromBgra(&decoded->image, static_cast<int32_t>(top) + row, pixels8);
      }
    } catch (const std::bad_alloc&) {
      decoded->image = Image();
      *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
      return false;
    }
    progress(static_cast<uint64_t>(top + rect.Height) * width, pixels);
  }
  return true;
}

// A TIFF that the scan found whole and the system's decoder would not
// read is one of the variants it does not support: the message names the
// first page's layout (and the pages), with the decoder's own words.
std::string TiffFailure(const ContainerInfo& container, const std::string& why) {
  const size_t open = why.rfind(" ("), close = why.rfind(')');
  if (why.rfind("it is ", 0) == 0 || why.rfind("there is not enough memory", 0) == 0 || open == std::string::npos ||
      close != why.size() - 1 || close < open) {
    return why;  // a size or memory limit: the message says it already
  }
  const std::string pages = container.frames > 1 ? ", the first of " + std::to_string(container.frames) + " pages" : "";
  return "the system's TIFF decoder does not read this variant (" + container.variant + pages +
         "): " + why.substr(open + 2, close - open - 2);
}

}  // namespace

// The first frame through the imaging component: any format the system
// knows.
bool WicImaging::Read(const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  const Imaging& imaging = imaging_;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  bool ok = OpenFirstFrame(imaging, request.data, request.size, request.maxPixels, &stream, &decoder, &frame, decoded,
                           why);
  if (ok) {
    TakeResolutionAndProfile(imaging, frame.get(), decoded);
    ok = CopyPixels(imaging, frame.get(), request.progress, decoded, why);
  }
  try {
    if (ok) ClearUnsetPixels(decoded->container.unsetPixels, &decoded->image);
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory for its transparency";
    ok = false;
  }
  if (!ok && decoded->container.container == Container::kTiff) *why = TiffFailure(decoded->container, *why);
  return ok;
}
