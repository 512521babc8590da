// Windows' imaging component (WIC): decoding the formats the system knows
// and the host has no reader of its own for into the host's Image, and
// encoding an Image into BMP or TIFF bytes.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/system_imaging.h"

// Owns one COM reference and releases it.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { Reset(); }
  T** Out() {
    Reset();
    return &pointer_;
  }
  T* operator->() const { return pointer_; }
  T* get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  void Reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }

 private:
  T* pointer_ = nullptr;
};

// COM on this thread and the imaging factory. Each thread that decodes or
// encodes holds one.
class Imaging {
 public:
  Imaging() = default;
  Imaging(const Imaging&) = delete;
  Imaging& operator=(const Imaging&) = delete;
  ~Imaging();
  bool Start(std::string* why);
  IWICImagingFactory* factory() const { return factory_.get(); }

 private:
  bool comStarted_ = false;
  Com<IWICImagingFactory> factory_;
};

// The imaging component as the system's imaging of the format table: the
// formats the host has no reader or writer of its own for. One per thread
// that decodes or encodes; Start before use.
class WicImaging : public SystemImaging {
 public:
  bool Start(std::string* why) { return imaging_.Start(why); }
  bool Read(const ReadRequest& request, DecodedImage* decoded, std::string* why) override;
  bool Write(const WriteRequest& request, std::vector<uint8_t>* bytes, std::string* why) override;
  bool Reads(ImageFormat format) const override;

 private:
  Imaging imaging_;
};

// "0x88982F07" and what the imaging component's code means, for messages.
std::string ImagingErrorText(HRESULT result);
