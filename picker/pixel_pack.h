// Pixel packing for the colour picker's off-screen row surface.
//
// The picker renders its gradients as BgrRow data (3 bytes a pixel: blue,
// green, red) and packs each row into the first line of a 640-pixel surface in
// the display's own layout before copying that line to the screen. Everything
// here is pure integer code over plain byte buffers; the Win32 layer owns the
// surface itself and only hands in its pixel memory.
//
// Usage:
//   n = PackedPixelCount(xFirst, xLast);            // 0..kSurfaceWidth
//   PackRow(displayMode, pixels, y, xFirst, row, n,
//           redOffset, greenOffset, blueOffset);    // then blit n pixels
//
//   15 -> 5-5-5 words, 16 -> 5-6-5 words, both with an ordered 8 x 8 dither
//   keyed on the screen position (x = xFirst + i, y); 24 and 32 copy bytes to
//   the probed channel offsets. Any other mode writes nothing.
//
// Layout rules:
//   - `line` is the first byte of the surface's first row. Pixel i of `row`
//     goes to surface pixel i; 16-bit words are stored little-endian as bytes
//     2i, 2i + 1; 24-bit pixels occupy bytes 3i..3i + 2, 32-bit ones 4i..4i + 3
//     (the fourth byte is never written).
//   - n <= 0 writes nothing, n > kSurfaceWidth is cut to kSurfaceWidth, so a
//     line never receives more than kSurfaceWidth pixels.
//   - A null `line` or `row` writes nothing.
//   - A channel offset outside 0..2 means that channel is not written, so no
//     write ever leaves pixel i's first three bytes. Where two offsets are the
//     same, the later channel (red, then green, then blue) wins.
//
// Dither: on 15- and 16-bit displays the bits a channel loses decide how
// many of the 64 places of an 8 × 8 cell, fixed to the screen, get the next
// step up instead, so that the picker's smooth gradients do not band. A
// channel already within one step of the top is never raised: 255 stays 255
// and nothing overflows its field.
//
// Probes: after the Win32 layer has drawn its test pixels into the surface,
// ProbeDepth16 and ProbeChannelOffsets read the result from the bytes alone.
#pragma once

#include <cstdint>

// Width of the surface line in pixels; no row is packed wider than this.
constexpr int32_t kSurfaceWidth = 640;

// The bit for column x mod 8.
inline constexpr uint8_t ColumnMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};

// Pattern level for the 3 bits that a 5-bit channel drops.
inline constexpr uint8_t Level5[8] = {0, 2, 4, 6, 8, 10, 12, 15};

// Pattern level for the 2 bits that a 6-bit channel drops.
inline constexpr uint8_t Level6[4] = {0, 5, 9, 15};

// One byte per row y mod 8 for each level 0..15; bit x mod 8 set = raise.
inline constexpr uint8_t DitherPattern[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x00, 0xAA, 0x44, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x11, 0xAA, 0x55, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xAA, 0x55, 0xAA, 0xDD, 0xAA, 0x55, 0xAA, 0xDD},
    {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD},
    {0xAA, 0x77, 0xAA, 0xFF, 0xAA, 0x77, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xBB, 0xFF, 0xAA, 0xFF, 0xBB, 0xFF},
    {0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// xLast - xFirst + 1 (computed in 64 bits), clamped to 0..kSurfaceWidth.
int32_t PackedPixelCount(int32_t xFirst, int32_t xLast);

// One dithered pixel at screen position (x, y); x and y may be any value,
// only their low three bits count.
uint16_t PackPixel555(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y);
uint16_t PackPixel565(uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y);

// n pixels of the BgrRow `row` into `line`; pixel i is dithered at column
// xFirst + i of screen line y.
void PackRow555(uint8_t* line, int32_t y, int32_t xFirst, const uint8_t* row,
                int32_t n);
void PackRow565(uint8_t* line, int32_t y, int32_t xFirst, const uint8_t* row,
                int32_t n);

// n pixels of the BgrRow `row` into `line`, 3 or 4 bytes a pixel, each channel
// at its offset inside the pixel.
void PackRow24(uint8_t* line, const uint8_t* row, int32_t n, int32_t redOffset,
               int32_t greenOffset, int32_t blueOffset);
void PackRow32(uint8_t* line, const uint8_t* row, int32_t n, int32_t redOffset,
               int32_t greenOffset, int32_t blueOffset);

// Bytes of one surface pixel in a display mode: 2 for 15 and 16, 3 for 24,
// 4 for 32; 0 for any other mode, which has no layout.
int32_t PackedPixelBytes(int32_t displayMode);

// Dispatch by display mode: 15, 16, 24, 32; any other mode writes nothing.
void PackRow(int32_t displayMode, uint8_t* line, int32_t y, int32_t xFirst,
             const uint8_t* row, int32_t n, int32_t redOffset,
             int32_t greenOffset, int32_t blueOffset);

// 16-bit probe: pure green was drawn at pixel 0. Reads the first
// little-endian word: 16 when all six green bits (0x07E0) are set, else 15.
// `pixels` must hold at least 2 bytes.
int32_t ProbeDepth16(const uint8_t* pixels);

// 24/32-bit probe: pure red, green and blue were drawn at pixels 0, 1, 2.
// For pixel j the offset becomes the highest i in 0..2 whose byte
// j * bytesPerPixel + i is nonzero; when none is, the offset is left as it
// was. bytesPerPixel must be 3 or 4 (any other value changes nothing);
// `pixels` must hold 3 * bytesPerPixel bytes.
void ProbeChannelOffsets(const uint8_t* pixels, int32_t bytesPerPixel,
                         int32_t* redOffset, int32_t* greenOffset,
                         int32_t* blueOffset);
