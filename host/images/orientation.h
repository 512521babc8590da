// Turning a picture upright by its EXIF orientation: the pixels a viewer
// shows, instead of the rows as the camera stored them.
//
// Orientation values (EXIF tag 0x0112 of the first directory), as a viewer
// shows the stored picture: 1 as stored; 2 mirrored left to right; 3 turned
// half round; 4 mirrored top to bottom; 5 mirrored along the main diagonal
// (rows become columns); 6 turned a quarter clockwise; 7 mirrored along the
// other diagonal; 8 turned a quarter anticlockwise. 5 to 8 swap width and
// height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/images/container_info.h"
#include "host/images/exif.h"
#include "host/images/image.h"

// The picture as a viewer shows `stored` with this orientation (1 to 8;
// anything else leaves it as it is).
Image Oriented(const Image& stored, int orientation);

// Pixel (x, y) of the oriented picture comes from (*sourceX, *sourceY) of the
// stored one, which is width × height.
void OrientedSource(int orientation, int32_t width, int32_t height, int32_t x, int32_t y, int32_t* sourceX,
                    int32_t* sourceY);

// The resolution of the turned picture: across and down swapped for 5 to 8.
Resolution OrientedResolution(const Resolution& resolution, int orientation);

// The whole step before the plug-in sees the pixels: the EXIF orientation of
// `metadata` applied to `image` and `resolution`, and the EXIF made to agree
// with the turned picture (ExifForUpright: orientation 1, its size and
// resolution, no thumbnail; also an XMP tiff:Orientation of the same value
// marked 1, where the packet has one). Returns the note for the user,
// "turned upright (EXIF orientation 6)", with "; its EXIF thumbnail left
// out" when there was one, or nothing when the picture was already upright
// or carries no orientation.
std::string TurnUpright(Image* image, Resolution* resolution, Metadata* metadata);
