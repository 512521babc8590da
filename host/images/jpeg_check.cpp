#include "host/images/jpeg_check.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/images/byte_order.h"
#include "host/images/jpeg_segments.h"

namespace {

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// A frame's components as its header (SOF segment body) gives them: each
// one's id and its blocks (an interleaved scan pads to whole MCUs, which
// only adds).
struct Component {
  uint8_t id = 0;
  uint64_t blocks = 0;
  uint8_t bitsLeft[64];  // of each coefficient, the low bits no scan has delivered yet; 0xFF: none of it
};

std::vector<Component> ComponentsOfFrame(const uint8_t* body, size_t length) {
  if (length < 6) return {};
  const uint64_t height = Be16(body + 1), width = Be16(body + 3);
  const size_t count = body[5];
  if (length < 6 + 3 * count) return {};
  uint64_t maxAcross = 1, maxDown = 1;
  for (size_t c = 0; c < count; ++c) {
    const uint8_t factors = body[6 + 3 * c + 1];
    maxAcross = std::max<uint64_t>(maxAcross, factors >> 4);
    maxDown = std::max<uint64_t>(maxDown, factors & 15);
  }
  std::vector<Component> components(count);
  for (size_t c = 0; c < count; ++c) {
    const uint8_t factors = body[6 + 3 * c + 1];
    const uint64_t across = std::max(1, factors >> 4), down = std::max(1, factors & 15);
    components[c].id = body[6 + 3 * c];
    components[c].blocks = CeilDiv(CeilDiv(width * across, maxAcross), 8) * CeilDiv(CeilDiv(height * down, maxDown), 8);
    std::fill(std::begin(components[c].bitsLeft), std::end(components[c].bitsLeft), uint8_t{0xFF});
  }
  return components;
}

// The least number of bits a frame's scans take: its blocks times the bits
// each takes at least. Zero for frames not judged, and for a height given
// later (DNL).
uint64_t LeastBitsOfFrame(uint8_t marker, const uint8_t* body, const std::vector<Component>& components) {
  uint64_t bitsPerBlock = 0;
  if (marker == 0xC0 || marker == 0xC1) bitsPerBlock = 2;  // sequential Huffman: a DC code and an end of block
  if (marker == 0xC2) bitsPerBlock = 1;                    // progressive Huffman: the DC code of its first scan
  if (bitsPerBlock == 0 || components.empty() || Be16(body + 1) == 0 || Be16(body + 3) == 0) return 0;
  uint64_t blocks = 0;
  for (const Component& component : components) blocks += component.blocks;
  return blocks * bitsPerBlock;
}

// What a scan (SOS segment body) delivers of its components' coefficients:
// a sequential scan all of them; a progressive one its band (Ss to Se), the
// first time (Ah 0) down to bit Al, a refinement (Ah the bits left) one
// bit further. Adds the blocks it visits to `account`.
void TakeScan(const uint8_t* body, size_t length, bool progressive, std::vector<Component>* components,
              JpegDataAccount* account) {
  const size_t count = length > 0 ? body[0] : 0;
  if (length < 4 + 2 * count) return;
  const uint8_t first = body[1 + 2 * count], last = std::min<uint8_t>(body[2 + 2 * count], 63);
  const uint8_t high = body[3 + 2 * count] >> 4, low = body[3 + 2 * count] & 15;
  for (size_t i = 0; i < count; ++i) {
    for (Component& component : *components) {
      if (component.id != body[1 + 2 * i]) continue;
      account->scanBlocks += component.blocks;
      for (int k = progressive ? first : 0; k <= (progressive ? last : 63); ++k) {
        uint8_t& left = component.bitsLeft[k];
        if (!progressive || (high == 0 && left == 0xFF) || (high != 0 && left == high)) left = progressive ? low : 0;
      }
    }
  }
}

// Whether every coefficient of every component came to its last bit.
bool EveryCoefficientDelivered(const std::vector<Component>& components) {
  for (const Component& component : components) {
    for (const uint8_t left : component.bitsLeft) {
      if (left != 0) return false;
    }
  }
  return true;
}

}  // namespace

JpegDataAccount AccountJpegData(const uint8_t* data, size_t size) {
  JpegDataAccount account;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return account;
  bool sawFrame = false, progressive = false, judged = false;
  std::vector<Component> components;
  JpegSegments segments(data, size, /*lenient=*/true);
  JpegSegment segment;
  while (segments.Next(&segment)) {
    const uint8_t marker = segment.marker;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && sawFrame) {
      account.leastBits = 0;  // several frames: hierarchical, not judged
      judged = false;
    } else if (frame) {
      components = ComponentsOfFrame(segment.body, segment.length);
      account.leastBits = LeastBitsOfFrame(marker, segment.body, components);
      // Sequential and progressive, Huffman or arithmetic; not lossless.
      judged = !components.empty() && (marker <= 0xC2 || marker == 0xC9 || marker == 0xCA);
      progressive = marker == 0xC2 || marker == 0xCA;
      for (const Component& component : components) account.frameBlocks += component.blocks;
    }
    sawFrame = sawFrame || frame;
    if (marker == 0xDA) {
      ++account.scans;
      account.dataBytes += segment.scanData;
      TakeScan(segment.body, segment.length, progressive, &components, &account);
    }
  }
  account.scansMissing = judged && !EveryCoefficientDelivered(components);
  return account;
}
