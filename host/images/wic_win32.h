// Windows' imaging component (WIC): decoding any format the system knows
// into the host's Image, and encoding an Image into PNG, JPEG, BMP, TIFF or
// GIF bytes.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/decoded_image.h"
#include "host/images/encode_options.h"
#include "host/images/image.h"
#include "host/images/output_format.h"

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

// Reads the first frame of an image file. The header is read first: an
// image beyond `limits` is refused, and a truncated or
// broken file is an error, before the decoder sees either. Errors say why
// in words, without the file's name.
bool DecodeImageFile(const Imaging& imaging, const std::wstring& path, const DecodeLimits& limits, DecodedImage* decoded,
                     std::string* why);
// The same for a file's bytes already in memory (standard input, say).
bool DecodeImageBytes(const Imaging& imaging, const uint8_t* data, size_t size, const DecodeLimits& limits,
                      DecodedImage* decoded, std::string* why);

// Encodes `image` (with its alpha where the format keeps it and the image
// has any). `metadata`, when given, is carried over as far as the system's
// encoder and the format allow. *findings, when given, hears what the
// encoder found.
bool EncodeImage(const Imaging& imaging, const Image& image, const EncodeOptions& options,
                 const Resolution& resolution, const Metadata* metadata, std::vector<uint8_t>* bytes,
                 EncodeFindings* findings, std::string* why);

// "0x88982F07" and what the imaging component's code means, for messages.
std::string ImagingErrorText(HRESULT result);
