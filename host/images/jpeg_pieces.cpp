#include "host/images/jpeg_pieces.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "host/images/byte_order.h"
#include "host/images/jpeg_segments.h"

namespace {

// The frame header: 8-bit samples, one component of 8 × 8 MCUs or three
// with sampling factors of 1 to 4.
bool ReadFrame(const JpegSegment& segment, JpegRestartLayout* layout, size_t* components, const uint8_t* data) {
  const uint8_t* body = segment.body;
  if (segment.length < 6 || body[0] != 8) return false;
  *components = body[5];
  if ((*components != 1 && *components != 3) || segment.length != 6 + 3 * *components) return false;
  layout->height = Be16(body + 1);
  layout->width = Be16(body + 3);
  if (layout->width == 0 || layout->height == 0) return false;  // a height given by a DNL segment
  uint32_t most[2] = {0, 0};
  for (size_t c = 0; c < *components; ++c) {
    const uint32_t across = body[7 + 3 * c] >> 4, down = body[7 + 3 * c] & 15;
    if (across < 1 || across > 4 || down < 1 || down > 4) return false;
    if (*components == 1 && (across != 1 || down != 1)) return false;
    most[0] = std::max(most[0], across);
    most[1] = std::max(most[1], down);
  }
  for (size_t c = 0; c < *components; ++c) {
    if ((body[7 + 3 * c] & 15) != most[1]) layout->verticalContext = true;
  }
  layout->mcuWidth = 8 * most[0];
  layout->mcuHeight = 8 * most[1];
  layout->mcusAcross = (layout->width + layout->mcuWidth - 1) / layout->mcuWidth;
  layout->mcuRows = (layout->height + layout->mcuHeight - 1) / layout->mcuHeight;
  layout->heightAt = static_cast<size_t>(body + 1 - data);
  return true;
}

// A scan of every component, sequential from the first coefficient to the
// last.
bool ReadScanHeader(const JpegSegment& segment, size_t components) {
  const uint8_t* body = segment.body;
  if (segment.length < 1 || body[0] != components || segment.length != 4 + 2 * components) return false;
  const uint8_t* tail = body + 1 + 2 * components;
  return tail[0] == 0 && tail[1] == 63 && tail[2] == 0;
}

bool IsOtherFrame(uint8_t marker) {
  return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// One header segment: what it says of the layout. False for what the
// pieces do not take.
bool ReadHeaderSegment(const JpegSegment& segment, const uint8_t* data, bool* frame, size_t* components,
                       JpegRestartLayout* layout) {
  if (IsOtherFrame(segment.marker) || segment.marker == 0xDC) return false;
  if (segment.marker == 0xC0 || segment.marker == 0xC1) {
    if (*frame || !ReadFrame(segment, layout, components, data)) return false;
    *frame = true;
  } else if (segment.marker == 0xDD) {
    if (segment.length != 2) return false;
    layout->interval = Be16(segment.body);
  } else if (segment.marker == 0xDA) {
    if (!*frame || !ReadScanHeader(segment, *components)) return false;
    layout->scanStart = static_cast<size_t>(segment.body + segment.length - data);
  }
  return true;
}

// The segments from after the start-of-image marker to the end of the
// first scan's header, each a marker with its length, nothing between them
// but fill bytes. (The segment walk would also look for the scan's end,
// which the search for the restart markers finds anyway.)
bool WalkHeaders(const uint8_t* data, size_t size, JpegRestartLayout* layout) {
  size_t at = 2, components = 0;
  bool frame = false;
  while (layout->scanStart == 0) {
    if (at >= size || data[at] != 0xFF) return false;
    while (at < size && data[at] == 0xFF) ++at;
    if (size - at < 3) return false;
    const size_t length = Be16(data + at + 1);
    if (length < 2 || size - at - 1 < length || data[at] < 0xC0 || (data[at] >= 0xD0 && data[at] <= 0xD9)) return false;
    const JpegSegment segment = {data[at], data + at + 3, length - 2, 0};
    if (!ReadHeaderSegment(segment, data, &frame, &components, layout)) return false;
    at += 1 + length;
  }
  return layout->interval != 0;
}

// The first 0xFF at or after `at` and before `end`, or `end`: eight bytes
// at a time, a byte's low seven bits plus one carrying into its high bit
// (never into the next byte) exactly where they are all ones.
size_t NextFF(const uint8_t* data, size_t at, size_t end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kLows = 0x7F7F7F7F7F7F7F7Fu, kHighs = 0x8080808080808080u;
  for (; at + 8 <= end; at += 8) {
    uint64_t word;
    memcpy(&word, data + at, 8);
    if ((((word & kLows) + kOnes) & word & kHighs) == 0) continue;
    for (size_t k = 0; k < 8; ++k) {
      if (data[at + k] == 0xFF) return at + k;
    }
  }
  while (at < end && data[at] != 0xFF) ++at;
  return at;
}

// Every restart marker of the scan's data, each the next in turn, up to the
// marker that ends it, which must be the end of the image.
bool FindRestarts(const uint8_t* data, size_t size, JpegRestartLayout* layout) {
  const uint64_t mcus = static_cast<uint64_t>(layout->mcusAcross) * layout->mcuRows;
  const uint64_t intervals = (mcus + layout->interval - 1) / layout->interval;
  for (size_t at = layout->scanStart; (at = NextFF(data, at, size)) + 1 < size;) {
    const uint8_t next = data[at + 1];
    if (next == 0xFF || next == 0x00) {
      at += next == 0xFF ? 1 : 2;  // fill, or a stuffed 0xFF
    } else if (next >= 0xD0 && next <= 0xD7) {
      // In turn, and no more than the frame has room for: the list is at most
      // a few bytes for each MCU of a picture that may be decoded.
      if (next - 0xD0 != static_cast<int>(layout->restarts.size() % 8) || layout->Intervals() == intervals) return false;
      layout->restarts.push_back(at);
      at += 2;
    } else {
      layout->scanEnd = at;
      break;
    }
  }
  return layout->scanEnd != 0 && data[layout->scanEnd + 1] == 0xD9 && layout->Intervals() == intervals;
}

}  // namespace

bool FindJpegRestartLayout(const uint8_t* data, size_t size, uint64_t maxPixels, JpegRestartLayout* layout) {
  *layout = JpegRestartLayout();
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || !WalkHeaders(data, size, layout)) return false;
  return static_cast<uint64_t>(layout->width) * layout->height <= maxPixels && FindRestarts(data, size, layout);
}

uint32_t JpegCutRows(const JpegRestartLayout& layout) {
  if (layout.interval == 0 || layout.mcusAcross == 0) return 0;
  const uint32_t rows = layout.interval / std::gcd(layout.interval, layout.mcusAcross);
  return rows < layout.mcuRows ? rows : 0;
}

std::vector<JpegPiece> CutJpegIntoPieces(const JpegRestartLayout& layout, uint32_t cutsPerPiece) {
  const uint64_t cut = JpegCutRows(layout), step = cut * std::max<uint32_t>(cutsPerPiece, 1);
  std::vector<JpegPiece> pieces;
  if (cut == 0 || step >= layout.mcuRows) return pieces;
  const uint64_t across = layout.mcusAcross, mcuHeight = layout.mcuHeight, height = layout.height;
  for (uint64_t first = 0; first < layout.mcuRows; first += step) {
    const uint64_t last = std::min<uint64_t>(first + step, layout.mcuRows);
    // Above, the cut before; below, one MCU row: the rows the upsampling
    // reads across the piece's edges.
    const uint64_t top = layout.verticalContext && first > 0 ? first - cut : first;
    const uint64_t bottom = layout.verticalContext ? std::min<uint64_t>(last + 1, layout.mcuRows) : last;
    JpegPiece piece;
    piece.firstRow = static_cast<uint32_t>(first * mcuHeight);
    piece.rows = static_cast<uint32_t>(std::min(last * mcuHeight, height) - piece.firstRow);
    piece.frameRow = static_cast<uint32_t>(top * mcuHeight);
    piece.frameRows = static_cast<uint32_t>(std::min(bottom * mcuHeight, height) - piece.frameRow);
    piece.firstInterval = static_cast<size_t>(top * across / layout.interval);
    const uint64_t end = (bottom * across + layout.interval - 1) / layout.interval;
    piece.intervals = static_cast<size_t>(std::min<uint64_t>(end, layout.Intervals()) - piece.firstInterval);
    pieces.push_back(piece);
  }
  return pieces;
}
