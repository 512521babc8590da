// WebP files read by libwebp: lossy, lossless, with or without alpha, and
// the first frame of an animation. Portable; the host calls it after the
// container scan has read the file's structure and metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/codec_calls.h"

// Decodes the request's bytes into `decoded->image`, straight into its
// rows (an alpha plane only where a pixel is not opaque), with the frame
// count, the resolution the scan found (`decoded->container` holds the
// scan's account) and the colour profile, EXIF and XMP where the scan left
// them out, telling request.progress of the rows. False with the reason in
// words when the file is larger than request.maxPixels, broken, cut short,
// or memory runs out.
bool ReadWebp(const ReadRequest& request, DecodedImage* decoded, std::string* why);
