// A small GIF reader for the tests of the host's GIF writer, written apart
// from it. Test code only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace gif_read_for_tests {

using Bytes = std::vector<uint8_t>;

// A GIF read back by a reader written from the format's description:
// the screen, the global table, comments, the transparent index, the one
// image, and its LZW data decoded as readers do (codes widen when the table
// reaches the next power of two, up to 12 bits; a clear code starts over).
struct ReadGif {
  // Set only when Read reaches the trailer with no problem noted and exactly width × height
  // indices; otherwise `problem` says why.
  bool ok = false;
  std::string problem;
  int width = 0, height = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  // -1 equals no 8-bit index, so without a transparent index every pixel is opaque.
  int transparent = -1;
  std::vector<std::string> comments;
  std::vector<uint8_t> indices;
  int clears = 0;  // clear codes after the first
  int widestCode = 0;

  // Checks no bounds: x and y must lie inside the screen, and Read must have set `ok`, which means
  // every index has a palette entry.
  uint32_t Bgra(int x, int y) const {  // 0xAARRGGBB
    const uint8_t index = indices[static_cast<size_t>(y) * width + x];
    if (index == transparent) return 0;
    return 0xFF000000u | palette[index];
  }
};

inline uint32_t Le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Joins length-prefixed blocks onto `data` and leaves `*at` just past the zero-length block that
// ends them; false when the bytes run out first.
inline bool SubBlocks(const Bytes& b, size_t* at, Bytes* data) {
  while (*at < b.size()) {
    const size_t length = b[(*at)++];
    if (length == 0) return true;
    if (*at + length > b.size()) return false;
    data->insert(data->end(), b.begin() + *at, b.begin() + *at + length);
    *at += length;
  }
  return false;
}

// Each table entry is a string stored as the code of its prefix plus one last index, with its
// first index kept beside it. With a minCodeSize of 2, clear is 4, end is 5, the first free code
// is 6 and codes start 3 bits wide.
inline bool DecodeLzw(const Bytes& codes, int minCodeSize, ReadGif* gif) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<int> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096), first(4096);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  int width = minCodeSize + 1, next = end + 1, previous = -1;
  size_t bit = 0;
  bool started = false;
  std::vector<uint8_t> string;
  const auto expand = [&](int code) {
    string.clear();
    // The walk yields the string last index first, ending at a root's prefix of -1, hence the
    // reversed insertion.
    for (int c = code; c >= 0; c = prefix[c]) string.push_back(suffix[c]);
    gif->indices.insert(gif->indices.end(), string.rbegin(), string.rend());
  };
  while (true) {
    if (bit + width > 8 * codes.size()) return gif->problem = "the codes end without an end code", false;
    int code = 0;
    // Codes are packed from the lowest bit up: at 3 bits, a byte 0x44 gives 4, then 0.
    for (int i = 0; i < width; ++i, ++bit) code |= ((codes[bit / 8] >> (bit % 8)) & 1) << i;
    gif->widestCode = std::max(gif->widestCode, width);
    if (code == clear) {
      if (started) ++gif->clears;
      started = true;
      // Old entries need no wiping, since a code above `next` is refused until its slot is written
      // again.
      width = minCodeSize + 1, next = end + 1, previous = -1;
      continue;
    }
    if (!started) return gif->problem = "no clear code first", false;
    if (code == end) return true;
    // The first code after a clear has no predecessor to extend, so it adds no entry and must be a
    // root.
    if (previous < 0) {
      if (code >= clear) return gif->problem = "a first code that is not a colour", false;
      expand(code);
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= 4096)) return gif->problem = "a code not yet in the table", false;
    // A code equal to `next` names the entry about to be made: the previous string followed by its
    // own first index.
    const uint8_t head = code < next ? first[code] : first[previous];
    if (next < 4096) {
      // Must come before expand, which may need this very entry.
      prefix[next] = previous, suffix[next] = head, first[next] = first[previous];
      ++next;
    }
    expand(code);
    previous = code;
    // With 3-bit codes, the width becomes 4 once `next` is 8; at 12 bits it stays, and a full
    // table takes no more entries.
    if (next == (1 << width) && width < 12) ++width;
  }
}

inline ReadGif Read(const Bytes& b) {
  ReadGif gif;
  if (b.size() < 13 || std::string(b.begin(), b.begin() + 6) != "GIF89a") return gif.problem = "no header", gif;
  gif.width = static_cast<int>(Le16(b, 6)), gif.height = static_cast<int>(Le16(b, 8));
  size_t at = 13;
  if (b[10] & 0x80) {
    // From 2 entries for a field of 0 to 256 for 7.
    const size_t entries = size_t{2} << (b[10] & 7);
    if (at + 3 * entries > b.size()) return gif.problem = "a short colour table", gif;
    for (size_t i = 0; i < entries; ++i, at += 3) gif.palette.push_back(b[at] << 16 | b[at + 1] << 8 | b[at + 2]);
  }
  while (at < b.size()) {
    const uint8_t block = b[at++];
    if (block == 0x3B) {
      // Indices pile up over all images, so a second full frame fails this count too.
      gif.ok = gif.problem.empty() && gif.indices.size() == static_cast<size_t>(gif.width) * gif.height;
      if (!gif.ok && gif.problem.empty()) gif.problem = "pixels for another size";
      return gif;
    }
    if (block == 0x21 && at < b.size()) {
      const uint8_t label = b[at++];
      Bytes data;
      if (!SubBlocks(b, &at, &data)) return gif.problem = "a cut extension", gif;
      if (label == 0xFE) gif.comments.emplace_back(data.begin(), data.end());
      if (label == 0xF9 && data.size() == 4 && (data[0] & 1)) gif.transparent = data[3];
    } else if (block == 0x2C && at + 10 <= b.size()) {
      // Only a frame at the origin with no flags set passes, so neither a local colour table nor
      // interlacing has to be handled.
      if (Le16(b, at) != 0 || Le16(b, at + 2) != 0 || b[at + 8] != 0) return gif.problem = "an unexpected frame", gif;
      if (Le16(b, at + 4) != static_cast<uint32_t>(gif.width) || Le16(b, at + 6) != static_cast<uint32_t>(gif.height)) {
        return gif.problem = "a frame not the screen's size", gif;
      }
      const int minCodeSize = b[at + 9];
      at += 10;
      Bytes codes;
      if (!SubBlocks(b, &at, &codes)) return gif.problem = "cut image data", gif;
      if (!DecodeLzw(codes, minCodeSize, &gif)) return gif;
      for (uint8_t index : gif.indices) {
        if (index >= gif.palette.size()) return gif.problem = "an index beyond the table", gif;
      }
    } else {
      return gif.problem = "an unknown block", gif;
    }
  }
  gif.problem = "no trailer";
  return gif;
}

}  // namespace gif_read_for_tests
