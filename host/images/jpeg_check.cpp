#include "host/images/jpeg_check.h"

#include <algorithm>

#include "host/images/byte_order.h"
#include "host/images/jpeg_segments.h"

namespace {

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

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
  JpegSegments segments(data, size, /*lenient=*/true);
  JpegSegment segment;
  while (segments.Next(&segment)) {
    const uint8_t marker = segment.marker;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (sawFrame) {
        account.leastBits = 0;  // several frames: hierarchical, not judged
      } else {
        account.leastBits = LeastBitsOfFrame(marker, segment.body, segment.length);
      }
      sawFrame = true;
    }
    if (marker == 0xDA) {
      ++account.scans;
      account.dataBytes += segment.scanData;
    }
  }
  return account;
}
