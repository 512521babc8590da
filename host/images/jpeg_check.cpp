#include "host/images/jpeg_check.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The next 0xFF at or after `at`, or `size`.
size_t NextFF(const uint8_t* data, size_t size, size_t at) {
  if (at >= size) return size;
  const void* ff = memchr(data + at, 0xFF, size - at);
  return ff == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(ff) - data);
}

// The end of the entropy-coded data that starts at `at`: the first marker
// that is neither a stuffed 0xFF nor a restart marker, or `size`.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t at) {
  while ((at = NextFF(data, size, at)) + 1 < size) {
    const uint8_t next = data[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == 0xFF) {
      at += 1;
    } else {
      return at;
    }
  }
  return size;
}

// The least number of bits a frame's scans take, from its header (SOF
// segment body): its blocks, component by component (an interleaved scan
// pads to whole MCUs, which only adds), times the bits each takes at least.
// Zero for frames not judged.
uint64_t LeastBitsOfFrame(uint8_t marker, const uint8_t* body, size_t length) {
  uint64_t bitsPerBlock = 0;
  if (marker == 0xC0 || marker == 0xC1) bitsPerBlock = 2;  // sequential Huffman: a DC code and an end of block
  if (marker == 0xC2) bitsPerBlock = 1;                    // progressive Huffman: the DC code of its first scan
  if (bitsPerBlock == 0 || length < 6) return 0;
  const uint64_t height = Be16(body + 1), width = Be16(body + 3);
  const size_t components = body[5];
  if (height == 0 || width == 0 || components == 0 || length < 6 + 3 * components) return 0;  // height 0: given later (DNL)
  uint64_t maxAcross = 1, maxDown = 1;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t factors = body[6 + 3 * c + 1];
    maxAcross = std::max<uint64_t>(maxAcross, factors >> 4);
    maxDown = std::max<uint64_t>(maxDown, factors & 15);
  }
  uint64_t blocks = 0;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t factors = body[6 + 3 * c + 1];
    const uint64_t across = std::max(1, factors >> 4), down = std::max(1, factors & 15);
    blocks += CeilDiv(CeilDiv(width * across, maxAcross), 8) * CeilDiv(CeilDiv(height * down, maxDown), 8);
  }
  return blocks * bitsPerBlock;
}

}  // namespace

JpegDataAccount AccountJpegData(const uint8_t* data, size_t size) {
  JpegDataAccount account;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return account;
  bool sawFrame = false;
  size_t at = 2;
  while ((at = NextFF(data, size, at)) < size) {
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) break;
    const uint8_t marker = data[at++];
    if (marker == 0xD9) break;
    if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (size - at < 2) break;
    const size_t length = Be16(data + at);
    if (length < 2 || size - at < length) break;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (sawFrame) {
        account.leastBits = 0;  // several frames: hierarchical, not judged
      } else {
        account.leastBits = LeastBitsOfFrame(marker, data + at + 2, length - 2);
      }
      sawFrame = true;
    }
    at += length;
    if (marker == 0xDA) {
      ++account.scans;
      const size_t end = EndOfScanData(data, size, at);
      account.dataBytes += end - at;
      at = end;
    }
  }
  return account;
}
