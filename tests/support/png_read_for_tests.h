// A small PNG reader for the tests of the host's PNG writer, written apart
// from it: the chunk list with each CRC checked bit by bit, zlib's inflate
// over the joined IDAT data, and the five filters undone as the PNG format
// defines them. Only 8-bit RGB and RGBA, not interlaced: what the writer
// makes. Test code only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_bytes.h"

namespace png_read_for_tests {

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  // A wrong CRC is only recorded here: Read goes on and leaves problem empty, so a test that cares
  // has to check this for each chunk.
  bool crcRight = false;
};

// After a failure the members filled before it keep their values, so the chunk list can still be
// looked at when the pixels were not reached.
struct Decoded {
  std::string problem;  // empty when the file was read
  std::vector<Chunk> chunks;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> bgra;   // the pixels as the host holds them (alpha 255 for RGB)
  int filterCounts[5] = {};    // rows that used each filter type
  size_t largestIdat = 0;
};

inline uint32_t Be32(const uint8_t* at) {
  // Each byte is widened before its shift, as a plain uint8_t becomes a signed int and 0x80 << 24
  // would not fit one.
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 100, b = 50, c = 60,
// p is 90 and the distances are 10, 40 and 30, so a is taken.
inline int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

inline Decoded Read(const std::vector<uint8_t>& file) {
  Decoded out;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::string(file.begin(), file.begin() + 8) != std::string(kSignature, kSignature + 8)) {
    out.problem = "no PNG signature";
    return out;
  }
  std::vector<uint8_t> idat;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = Be32(&file[at]);
    // The loop condition keeps this subtraction from wrapping; 12 is the length, type and CRC
    // around the data.
    if (length > file.size() - at - 12) {
      out.problem = "a chunk runs past the end";
      return out;
    }
    Chunk chunk;
    chunk.type.assign(file.begin() + at + 4, file.begin() + at + 8);
    chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    chunk.crcRight = test_bytes::Crc32(std::string(file.begin() + at + 4, file.begin() + at + 8 + length)) ==
                     Be32(&file[at + 8 + length]);
    if (chunk.type == "IDAT") {
      // The zlib stream may be split at any byte between IDAT chunks, so it is joined before
      // inflating.
      idat.insert(idat.end(), chunk.data.begin(), chunk.data.end());
      out.largestIdat = std::max<size_t>(out.largestIdat, length);
    }
    out.chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  // Fewer than 12 bytes are left over, too few for a chunk.
  if (at != file.size()) {
    out.problem = "bytes after the last chunk";
    return out;
  }
  if (out.chunks.empty() || out.chunks[0].type != "IHDR" || out.chunks[0].data.size() != 13) {
    out.problem = "IHDR is not first";
    return out;
  }
  const std::vector<uint8_t>& header = out.chunks[0].data;
  out.width = Be32(&header[0]);
  out.height = Be32(&header[4]);
  if (header[8] != 8 || (header[9] != 2 && header[9] != 6) || header[10] || header[11] || header[12]) {
    out.problem = "not 8-bit RGB or RGBA, or an unknown method";
    return out;
  }
  out.channels = header[9] == 6 ? 4 : 3;
  const size_t rowBytes = static_cast<size_t>(out.width) * out.channels;
  // Each row has its filter type byte in front: 97 RGB pixels take 292 bytes.
  std::vector<uint8_t> raw((rowBytes + 1) * out.height);
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) {
    out.problem = "inflateInit";
    return out;
  }
  stream.next_in = idat.data();
  stream.avail_in = static_cast<uInt>(idat.size());
  stream.next_out = raw.data();
  stream.avail_out = static_cast<uInt>(raw.size());
  const int result = inflate(&stream, Z_FINISH);
  // The stream has to fill the rows exactly and leave no input over; too short, too long or
  // trailing bytes all fail below.
  const bool allUsed = stream.avail_in == 0 && stream.avail_out == 0;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || !allUsed) {
    out.problem = "the zlib stream is not exactly the rows (inflate says " + std::to_string(result) + ")";
    return out;
  }
  const size_t bpp = static_cast<size_t>(out.channels);
  // The row above the first one counts as zeros.
  std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes);
  out.bgra.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* in = &raw[y * (rowBytes + 1)];
    const int type = in[0];
    // Checked before the type is used as an index into the five counts.
    if (type > 4) {
      out.problem = "filter type " + std::to_string(type);
      return out;
    }
    ++out.filterCounts[type];
    for (size_t i = 0; i < rowBytes; ++i) {
      // Neighbours are bytes already restored, one whole pixel back, and zero left of the first
      // pixel.
      const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      int predicted = 0;
      switch (type) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = PaethPredictor(a, b, c); break;
      }
      // The sum wraps modulo 256: 200 + 100 gives 44.
      row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
    for (uint32_t x = 0; x < out.width; ++x) {
      uint8_t* pixel = &out.bgra[(static_cast<size_t>(y) * out.width + x) * 4];
      pixel[0] = row[x * bpp + 2], pixel[1] = row[x * bpp + 1], pixel[2] = row[x * bpp];
      pixel[3] = bpp == 4 ? row[x * bpp + 3] : 255;
    }
    // The finished row becomes the one above; the old buffer needs no clearing, as each byte is
    // written before it is read.
    previous.swap(row);
  }
  return out;
}

}  // namespace png_read_for_tests
