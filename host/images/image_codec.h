// Reading and writing an image file by the format table: the container scan
// first, then the format's own reader (or writer) where the host has one,
// and the system's imaging component for the rest, where there is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/system_imaging.h"

// Reads the first frame of the file in the request. The header is read
// first: an empty, oversize, cut or broken file is refused before any
// decoder sees it. A format this build does not read (none of its own
// readers, and `system` null or without the codec) is refused in words
// naming the format, with decoded->notRead set. `system` may be null.
// A picture of more than `largestSide` pixels across or down (0: no bound)
// is refused from the header with kBeyondTheOutputsBound.
bool DecodeImage(SystemImaging* system, const ReadRequest& request, DecodedImage* decoded, std::string* why,
                 uint32_t largestSide = 0);

// Writes request.options.format by the format's own writer, or through
// `system` (null: there is none, and such a format is not written).
bool EncodeImage(SystemImaging* system, const WriteRequest& request, std::vector<uint8_t>* bytes,
                 EncodeFindings* findings, std::string* why);

// Why a file of the format is not read by this build, in words: "it is
// HEIC, which this build reads only through Windows' HEIF extension".
std::string NotReadText(ImageFormat format);
