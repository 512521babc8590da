// The host's picture: what decoding gives, the plug-in changes and encoding
// takes. One value per image, so that several can be in flight at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "colour/rgb.h"

// Storage that leaves the bytes it makes room for as they are, so that a
// picture's bytes are written once by whoever fills them (ResizeImage: zeros,
// on several threads for a large picture; then a decoder its rows), not
// first with zeros by the vector on the calling thread: the first touch of a
// fresh 144 MB picture costs 0.1 s on one thread.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using PixelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// Top-down rows of 3-byte pixels, blue, green, red, each row 3 × width
// bytes with no padding: the layout of the plug-in's own rows, so that a
// decoder writes straight into it and the plug-in's rows are copied from and
// back into it. Transparency, where the picture has any, is a plane of its
// own: one byte of alpha (not premultiplied) per pixel, in the same order;
// an empty plane means every pixel is opaque.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  PixelBytes bgr;
  std::vector<uint8_t> alpha;

  size_t Pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  uint8_t* Row(int32_t y) { return bgr.data() + 3 * static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint8_t* Row(int32_t y) const { return bgr.data() + 3 * static_cast<size_t>(y) * static_cast<size_t>(width); }
  // The pixel's alpha: 255 where the picture has no plane.
  uint8_t AlphaAt(size_t pixel) const { return alpha.empty() ? 255 : alpha[pixel]; }
};

// Allocates width × height pixels, all zero (filled on several threads for
// a large picture), and no alpha plane. Throws std::bad_alloc.
void ResizeImage(Image* image, int32_t width, int32_t height);

// Gives the picture an alpha plane, every pixel opaque, if it has none.
// Throws std::bad_alloc.
void AddAlphaPlane(Image* image);

// Whether any pixel is less than fully opaque.
bool HasTransparency(const Image& image);

// Lays every pixel over an opaque `background` (rounded to the nearest
// value); afterwards the picture has no alpha plane.
void CompositeOnto(Image* image, Rgb background);

// The plug-in's view of a row: 3-byte blue, green, red pixels of columns
// first..last. Requests outside the image are clipped; the alpha plane is
// neither shown nor touched.
void CopyRowToBgr(const Image& image, int32_t row, int32_t first, int32_t last, uint8_t* bgr);
void CopyRowFromBgr(Image* image, int32_t row, int32_t first, int32_t last, const uint8_t* bgr);

// Row `row` as 4-byte blue, green, red, alpha pixels (alpha 255 where the
// picture has no plane), for encoders that take them interleaved.
void RowToBgra(const Image& image, int32_t row, uint8_t* bgra);

// Row `row` from 4-byte blue, green, red, alpha pixels. The alpha plane is
// made (opaque everywhere else) when the row holds the first pixel that is
// not opaque; an opaque row in a picture without a plane leaves it without.
// Throws std::bad_alloc.
void RowFromBgra(Image* image, int32_t row, const uint8_t* bgra);

// "W × H", as every message that gives a size in pixels writes it.
std::string SizeText(int64_t width, int64_t height);

// Why a picture of width × height is too large for a file of a format that
// holds at most `most` pixels across and down: "a WebP file holds at most
// 16383 pixels across and down, and this image is 20000 × 100".
std::string SideLimitText(const char* title, int64_t most, int64_t width, int64_t height);

// The built-in picture of `qrlhost demo`: a 320 × 240 colour gradient on
// which a grid of any colour is plain to see.
Image GradientPicture();
