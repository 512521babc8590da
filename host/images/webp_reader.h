// WebP files read by libwebp: lossy, lossless, with or without alpha, and
// the first frame of an animation. Portable; the host calls it after the
// container scan has read the file's structure and metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/decoded_image.h"

// Decodes `data` into `decoded->image`, straight into its rows (an alpha
// plane only where a pixel is not opaque), with the frame count, the
// resolution the scan found (`decoded->container` holds the scan's account)
// and the colour profile, EXIF and XMP where the scan left them out. False
// with the reason in words when the file is larger than `maxPixels`, broken,
// cut short, or memory runs out.
bool ReadWebp(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedImage* decoded, std::string* why);
