// Decoding: the container scan first, then the imaging component.
#include <new>

#include "host/images/jpeg_check.h"
#include "host/images/stage_progress.h"
#include "host/images/wic_win32.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// The plug-in takes the width as a 32-bit count and allocates 3 × width +
// 100 bytes; the host's rows are 4 × width bytes.
constexpr uint32_t kMaxSide = 0x7FFFFFFF / 4;

std::string SizeText(uint64_t width, uint64_t height) {
  return std::to_string(width) + " \xC3\x97 " + std::to_string(height);
}

bool CheckSize(uint64_t width, uint64_t height, uint64_t maxPixels, std::string* why) {
  if (width * height > maxPixels) {
    *why = "it is " + SizeText(width, height) + " pixels (" + std::to_string(width * height) +
           "), more than --max-pixels allows (" + std::to_string(maxPixels) + ")";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    *why = "it is " + SizeText(width, height) + " pixels, wider or taller than the plug-in can take";
    return false;
  }
  return true;
}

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

// What the file says of itself, read before the decoder sees it: an empty,
// oversize, cut or broken file is refused here.
bool ScanFile(const MappedFile& file, uint64_t maxPixels, ContainerInfo* container, std::string* why) {
  if (file.size() == 0) {
    *why = "the file is empty";
    return false;
  }
  if (file.size() > 0xFFFFFFFFull) {
    *why = "the file is larger than 4 GB";
    return false;
  }
  *container = ScanContainer(file.data(), static_cast<size_t>(file.size()));
  if (container->sizeKnown && !CheckSize(container->width, container->height, maxPixels, why)) return false;
  if (container->soundness != Soundness::kWhole) {
    *why = container->problem;
    return false;
  }
  return container->container != Container::kJpeg ||
         CheckJpegData(file.data(), static_cast<size_t>(file.size()), why) == Soundness::kWhole;
}

// The decoder over the mapped bytes and its first frame, whose size is
// checked as the header's was; the frame count into `decoded`.
bool OpenFirstFrame(const Imaging& imaging, const MappedFile& file, uint64_t maxPixels, Com<IWICStream>* stream,
                    Com<IWICBitmapDecoder>* decoder, Com<IWICBitmapFrameDecode>* frame, DecodedImage* decoded,
                    std::string* why) {
  HRESULT result = imaging.factory()->CreateStream(stream->Out());
  if (SUCCEEDED(result)) {
    result = (*stream)->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
  }
  if (SUCCEEDED(result)) {
    result = imaging.factory()->CreateDecoderFromStream(stream->get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                        decoder->Out());
  }
  if (FAILED(result)) {
    *why = decoded->container.container == Container::kUnknown
               ? "it is not an image this system can read"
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
  if (!CheckSize(width, height, maxPixels, why)) return false;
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

// The frame's pixels as 32-bit BGRA into the decoded image.
bool CopyBgra(const Imaging& imaging, IWICBitmapFrameDecode* frame, DecodedImage* decoded, std::string* why) {
  UINT width = 0, height = 0;
  frame->GetSize(&width, &height);
  Com<IWICFormatConverter> converter;
  HRESULT result = imaging.factory()->CreateFormatConverter(converter.Out());
  if (SUCCEEDED(result)) {
    result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom);
  }
  if (FAILED(result)) {
    *why = "its pixels cannot be converted to 8-bit colour (" + ImagingErrorText(result) + ")";
    return false;
  }
  try {
    ResizeImage(&decoded->image, static_cast<int32_t>(width), static_cast<int32_t>(height));
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
    return false;
  }
  // In bands, so that no single copy exceeds what one call can count, and
  // at least 32 of them, so that a progress line moves.
  const UINT stride = 4 * width;
  const UINT band = std::max<UINT>(1, std::min((64u << 20) / stride, (height + 31) / 32));
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  ReportStageProgress(0, pixels);
  for (UINT top = 0; top < height; top += band) {
    const WICRect rect = {0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(std::min(band, height - top))};
    BYTE* to = decoded->image.bgra.data() + static_cast<size_t>(top) * stride;
    result = converter->CopyPixels(&rect, stride, stride * rect.Height, to);
    if (FAILED(result)) {
      *why = "the file is corrupt (" + ImagingErrorText(result) + ")";
      return false;
    }
    ReportStageProgress(static_cast<uint64_t>(top + rect.Height) * width, pixels);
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

bool DecodeImageFile(const Imaging& imaging, const std::wstring& path, uint64_t maxPixels, DecodedImage* decoded,
                     std::string* why) {
  MappedFile file;
  DWORD error = 0;
  if (!file.Open(path, &error)) {
    *why = ErrorText(error);
    return false;
  }
  if (!ScanFile(file, maxPixels, &decoded->container, why)) return false;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  bool ok = OpenFirstFrame(imaging, file, maxPixels, &stream, &decoder, &frame, decoded, why);
  if (ok) {
    TakeResolutionAndProfile(imaging, frame.get(), decoded);
    ok = CopyBgra(imaging, frame.get(), decoded, why);
  }
  if (!ok && decoded->container.container == Container::kTiff) *why = TiffFailure(decoded->container, *why);
  return ok;
}
