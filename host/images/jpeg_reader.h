// JPEG files read by libjpeg-turbo in one pass, straight into the host's
// picture: baseline, extended, progressive and arithmetic-coded frames,
// grey, YCbCr, RGB, CMYK and YCCK. The segments are walked first (data too
// short for the frame, too many scans: refused before the picture is
// allocated); a scan whose data ends before its last block is found by the
// same pass that decodes it. A baseline file with restart markers is first
// tried in pieces on every processor (jpeg_parallel.h), the same pixels;
// whatever the pieces do not take whole is read by the one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/codec_calls.h"

// Decodes the request's bytes, whose container scan is in
// `decoded->container`, into `decoded->image` (top-down BGR, no alpha
// plane), with the frame count and the resolution the scan read. The metadata is the scan's: libjpeg keeps
// no segment of its own. False with the reason in words ("the file is
// truncated", "the file is corrupt (...)", the size limits'
// words), and no picture, when the file cannot be read whole.
bool ReadJpeg(const ReadRequest& request, DecodedImage* decoded, std::string* why);

// One CMYK row as libjpeg gives it (Adobe's inverted samples, 255 = no ink,
// as nearly every CMYK JPEG holds them; YCCK already turned into CMYK) into
// blue, green, red: each channel its inverted ink times the inverted black,
// as ImageMagick converts such files without a colour profile.
void CmykRowToBgr(const uint8_t* cmyk, uint32_t width, uint8_t* bgr);
