// The EXIF tags that describe how the picture is laid out, read and
// rewritten in place: the orientation, the picture's size, its resolution and
// the thumbnail.
//
// The EXIF is a TIFF structure ("II*\0..." or "MM\0*..."), as a JPEG's APP1
// (after "Exif\0\0") or a PNG's eXIf holds it, and it comes from the file
// being read: every offset and count in it may be hostile. Nothing here reads
// or writes a byte outside the vector it is given, whatever those say; a
// directory, entry or value that does not lie whole inside it is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the orientation value sits: the offset of its two bytes, and the
// value. found is false when the first directory has no readable
// orientation of 1 to 8 (a short or hostile structure, offsets out of range,
// another type); then value is 1.
struct ExifOrientationTag {
  bool found = false;
  size_t offset = 0;
  int value = 1;
};
ExifOrientationTag FindExifOrientation(const std::vector<uint8_t>& exif);

// The orientation value rewritten to 1 in place, in the structure's own byte
// order; every other byte stays as it was. False when there is none.
bool MarkExifUpright(std::vector<uint8_t>* exif);

// What ExifForUpright changed.
struct ExifUpright {
  int orientation = 1;            // the value it had; 1 when there was none (then nothing changed)
  bool thumbnailDropped = false;  // the first directory no longer links a second
};

// The EXIF of a picture that was turned from its orientation to upright and
// is now width × height: the orientation 1; PixelXDimension and
// PixelYDimension of the EXIF directory (SHORT or LONG, one value each) the
// new size, a SHORT that cannot hold it made a LONG; for 5 to 8, the first
// directory's XResolution and YResolution swapped (their entries exchange
// type, count and value, so that each keeps its place in the tag order); the
// thumbnail (the second directory, stored as the picture was) dropped: the
// first directory's link to it cleared, and its bytes cut off too when they
// end the structure: when its directory, values and bytes fill all that
// follows its directory, and all that the first directory, the EXIF, GPS and
// interoperability directories hold lies before it. Every other byte stays.
// Nothing changes when the structure has no orientation of 2 to 8.
ExifUpright ExifForUpright(std::vector<uint8_t>* exif, uint32_t width, uint32_t height);
