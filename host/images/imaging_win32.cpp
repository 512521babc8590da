#include <cstdio>

#include "host/images/wic_win32.h"

Imaging::~Imaging() {
  factory_.Reset();
  if (comStarted_) CoUninitialize();
}

bool Imaging::Start(std::string* why) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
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
  for (const auto& known : kKnown) {
    if (known.code == result) return std::string(known.words) + ", " + code;
  }
  return code;
}
