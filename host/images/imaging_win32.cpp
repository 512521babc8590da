/*
 * Starts and ends the use of Windows' imaging component, words its errors and tells which formats
 * its decoders cover. Reads gathers the extensions of the installed decoders into one
 * comma-separated string and searches it for those in the format's row.
 */
#include <cstdio>
#include <cwctype>
#include <string>

#include "host/images/wic_win32.h"

#include "host/images/format_table.h"

Imaging::~Imaging() {
  // The factory is a COM object, so it has to be released before COM is shut down on this thread.
  factory_.Reset();
  if (comStarted_) CoUninitialize();
}

bool Imaging::Start(std::string* why) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // CoInitializeEx fails if the thread already uses another threading model, yet COM works there.
  // Start therefore goes on, lets the factory's creation decide, and remembers not to call
  // CoUninitialize, which must pair with a successful start.
  comStarted_ = SUCCEEDED(com);
  const HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, reinterpret_cast<void**>(factory_.Out()));
  if (FAILED(result)) {
    *why = "Windows' imaging component is not available (" + ImagingErrorText(result) + ")";
    return false;
  }
  return true;
}

std::string ImagingErrorText(HRESULT result) {
  static const struct {
    HRESULT code;
    const char* words;
  } kKnown[] = {
      {static_cast<HRESULT>(0x88982F07), "unknown image format"},
      {static_cast<HRESULT>(0x88982F50), "no decoder for this format"},
      {static_cast<HRESULT>(0x88982F60), "bad image data"},
      {static_cast<HRESULT>(0x88982F61), "bad image header"},
      {static_cast<HRESULT>(0x88982F62), "frame missing"},
      {static_cast<HRESULT>(0x88982F80), "unsupported pixel format"},
      {static_cast<HRESULT>(0x88982F81), "unsupported operation"},
      {static_cast<HRESULT>(0x88982F8B), "the stream ended too soon"},
      {E_OUTOFMEMORY, "out of memory"},
      {E_NOTIMPL, "not implemented"},
      {E_INVALIDARG, "invalid argument"},
      {E_FAIL, "unspecified failure"},
  };
  char code[16];
  snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  // A code not in the table is given as its number alone.
  for (const auto& known : kKnown) {
    if (known.code == result) return std::string(known.words) + ", " + code;
  }
  return code;
}

namespace {

// The file extensions of every decoder the system has, lower case, each
// with its dot and a comma on either side: ",.bmp,.dib,.rle,.heic," (a
// decoder lists them apart by commas or by semicolons: Wine's TIFF decoder
// ".tif;.tiff").
std::wstring DecoderExtensions(IWICImagingFactory* factory) {
  std::wstring all = L",";
  Com<IEnumUnknown> components;
  if (!factory || FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, components.Out()))) {
    return all;
  }
  for (;;) {
    Com<IUnknown> component;
    ULONG got = 0;
    // Next returns S_FALSE once fewer items are left than were asked for, which ends the loop.
    if (components->Next(1, component.Out(), &got) != S_OK || got == 0) break;
    Com<IWICBitmapDecoderInfo> info;
    if (FAILED(component->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(info.Out())))) continue;
    UINT length = 0;
    // The first call, with no buffer, asks for the length alone; the second fills a string of that
    // length.
    if (FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0) continue;
    std::wstring extensions(length, L'\0');
    if (FAILED(info->GetFileExtensions(length, extensions.data(), &length))) continue;
    // The reported length counts the closing null. Left in, it would stand between the last
    // extension and its comma, and that extension would never match.
    extensions.resize(wcslen(extensions.c_str()));
    for (wchar_t& c : extensions) c = c == L';' ? L',' : static_cast<wchar_t>(std::towlower(c));  // either separator
    all += extensions + L",";
  }
  return all;
}

}  // namespace

bool WicImaging::Reads(ImageFormat format) const {
  const FormatRow* row = RowOf(format);
  if (!row) return false;
  const std::wstring known = DecoderExtensions(imaging_.factory());
  for (const char* extension : row->inputExtensions) {
    // The commas make it a whole-word search: ",.tif," is not found in ",.tiff,".
    const std::string dotted = ",." + std::string(extension) + ",";
    if (known.find(std::wstring(dotted.begin(), dotted.end())) != std::wstring::npos) return true;
  }
  return false;
}
