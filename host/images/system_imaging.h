// The system's imaging component, for the formats the host has no library
// of its own for (BMP, TIFF, GIF reading, and whatever codecs the system
// adds: HEIF, AVIF, JPEG XR on Windows). Only the Windows layer has one
// (WIC, host/images/wic_win32.h); elsewhere there is none, and a format
// only it reads is not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"

class SystemImaging {
 public:
  virtual ~SystemImaging() = default;

  // Reads the first frame of any format the system decodes, as an
  // ImageReader does; sets decoded->notRead when the system has no decoder
  // for the file's format.
  virtual bool Read(const ReadRequest& request, DecodedImage* decoded, std::string* why) = 0;

  // Writes request.options.format through the system's encoder of that
  // format, as an ImageWriter does.
  virtual bool Write(const WriteRequest& request, std::vector<uint8_t>* bytes, std::string* why) = 0;

  // Whether the system has a decoder for the format (one of the format
  // table's that the host has no reader of its own for).
  virtual bool Reads(ImageFormat format) const = 0;
};
