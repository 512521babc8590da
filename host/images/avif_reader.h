// AVIF files read by libavif over dav1d: 8, 10 and 12 bits (made 8 by
// rounding to the nearest), 4:2:0, 4:2:2, 4:4:4 and monochrome, with alpha
// (premultiplied alpha made straight), the colour profile, EXIF and XMP,
// and the first frame of a sequence. Portable; the host calls it after the
// container scan has read the file's structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/images/codec_calls.h"

// Decodes the request's bytes into `decoded->image` (BGR rows, and an alpha
// plane only where a pixel is not opaque), with the frame count, the colour
// profile, EXIF and XMP, and the file's rotation and mirror (irot, imir) as
// `decoded->container.metadata.containerOrientation`. libavif refuses a
// picture larger than request.maxPixels before decoding it. libavif tells
// nothing while it decodes: the progress hears the start and the end.
// False with the reason in words when the file is too large, broken, cut
// short, or memory runs out.
bool ReadAvif(const ReadRequest& request, DecodedImage* decoded, std::string* why);

// The EXIF orientation (1 to 8) that shows a picture as an AVIF's rotation
// (`angle` quarter turns anticlockwise, -1 for none) followed by its mirror
// (`mirror` 0: top and bottom exchanged, 1: left and right; -1 for none)
// show it.
int OrientationOfTransform(int angle, int mirror);
