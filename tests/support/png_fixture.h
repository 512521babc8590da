// PNG files of any colour type, depth and interlacing for the tests of the
// host's PNG reader, written apart from it: samples packed at their depth,
// every row with a filter of its own (the five in turn), Adam7 passes as the
// PNG format defines them, zlib's deflate, the image data in one IDAT or
// several. Header-only, for the native tests and the Windows test programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_bytes.h"
#include "tests/support/test_zlib.h"

namespace png_fixture {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = 2;
  int depth = 8;
  bool interlaced = false;
  std::vector<uint16_t> samples;  // row by row, Channels() a pixel, each below 2^depth
  std::string palette;            // PLTE's data, 3 bytes an entry (colour type 3)
  std::string trns;               // tRNS's data, when not empty
  size_t idatBytes = 0;           // the image data in IDAT chunks of this many bytes (0: one chunk)
};

inline int Channels(int colourType) {
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  return kChannels[colourType];
}

namespace detail {

inline int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The scanlines of the pixels (x0 + k × dx, y0 + j × dy), each behind its
// filter byte.
inline std::string PassData(const Picture& p, uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
  if (p.width <= x0 || p.height <= y0) return "";
  const int channels = Channels(p.colourType);
  const uint32_t columns = (p.width - x0 + dx - 1) / dx;
  const size_t rowBytes = (static_cast<size_t>(columns) * channels * p.depth + 7) / 8;
  const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels) * p.depth / 8);
  std::string out, prior(rowBytes, '\0');
  uint32_t line = 0;
  for (uint32_t y = y0; y < p.height; y += dy, ++line) {
    std::string raw(rowBytes, '\0');
    size_t bit = 0;
    for (uint32_t x = x0; x < p.width; x += dx) {
      for (int c = 0; c < channels; ++c, bit += p.depth) {
        const uint32_t v = p.samples[(static_cast<size_t>(y) * p.width + x) * channels + c];
        if (p.depth == 16) {
          raw[bit / 8] = static_cast<char>(v >> 8);
          raw[bit / 8 + 1] = static_cast<char>(v);
        } else {
          raw[bit / 8] = static_cast<char>(static_cast<uint8_t>(raw[bit / 8]) | v << (8 - p.depth - bit % 8));
        }
      }
    }
    const int filter = static_cast<int>((line + y0) % 5);
    out += static_cast<char>(filter);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= bpp ? static_cast<uint8_t>(raw[i - bpp]) : 0, b = static_cast<uint8_t>(prior[i]),
                c = i >= bpp ? static_cast<uint8_t>(prior[i - bpp]) : 0;
      const int predictions[5] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
      out += static_cast<char>(static_cast<uint8_t>(raw[i]) - predictions[filter]);
    }
    prior = raw;
  }
  return out;
}

}  // namespace detail

// The whole file: signature, IHDR, PLTE, tRNS, IDAT, IEND.
inline std::string Encode(const Picture& p) {
  using test_bytes::Be32;
  std::string raw;
  if (!p.interlaced) {
    raw = detail::PassData(p, 0, 0, 1, 1);
  } else {
    static const uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = 0; pass < 7; ++pass) raw += detail::PassData(p, kX0[pass], kY0[pass], kDx[pass], kDy[pass]);
  }
  std::string png = test_bytes::kPngSignature;
  png += test_bytes::PngChunk("IHDR", Be32(p.width) + Be32(p.height) +
                                          std::string{static_cast<char>(p.depth), static_cast<char>(p.colourType), 0,
                                                      0, static_cast<char>(p.interlaced ? 1 : 0)});
  if (!p.palette.empty()) png += test_bytes::PngChunk("PLTE", p.palette);
  if (!p.trns.empty()) png += test_bytes::PngChunk("tRNS", p.trns);
  const std::string data = test_zlib::Deflate(raw);
  const size_t piece = p.idatBytes == 0 ? data.size() : p.idatBytes;
  for (size_t at = 0; at < data.size(); at += piece) png += test_bytes::PngChunk("IDAT", data.substr(at, piece));
  return png + test_bytes::PngChunk("IEND", "");
}

// Where the `nth` chunk of `type` starts in `png` (npos when there is none).
inline size_t FindChunk(const std::string& png, const std::string& type, int nth = 0) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
    if (png.compare(at + 4, 4, type) == 0 && nth-- == 0) return at;
    at += 12 + static_cast<size_t>(length);
  }
  return std::string::npos;
}

// The same file with the CRC of the `nth` chunk of `type` wrong by one bit.
inline std::string WithWrongCrc(std::string png, const std::string& type, int nth = 0) {
  const size_t at = FindChunk(png, type, nth);
  if (at == std::string::npos) return png;
  const uint32_t length = static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                          static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
  png[at + 8 + length + 3] ^= 1;
  return png;
}

}  // namespace png_fixture
