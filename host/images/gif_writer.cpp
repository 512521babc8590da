/*
 * Turns an image's pixels into the bytes of a complete GIF. The path runs through EncodeGif: a
 * census of the opaque colours decides whether the palette is the sorted list of those colours or
 * a median cut, each pixel then becomes a one-byte palette index, and the indices become LZW codes
 * cut into length-prefixed blocks. The transparent entry is added only after the opaque palette is
 * settled, so no opaque pixel is mapped to it. Census, palette and mapping share one opacity test
 * and must keep agreeing on it. Sorts break ties explicitly, so equal input gives equal bytes.
 */
#include "host/images/gif_writer.h"

#include <algorithm>
#include <optional>

namespace {

// Pixels are stored blue first; the result is 0xRRGGBB, so the bytes 28 60 60 (hex) give 0x606028.
uint32_t ColourAt(const uint8_t* bgr) {
  return static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
}

bool StaysOpaque(uint8_t alpha) { return alpha >= kGifOpaqueAlpha; }

// Both sides are widened before the product: 65535 x 65535 is 4294836225, too large for a signed
// 32-bit int.
size_t PixelCount(const Image& image) {
  return static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// The distinct opaque colours: all of them counted (one bit for each of
// the 2^24), the first 257 listed.
struct ColourCensus {
  GifColours colours;
  // Complete only while there are at most 256 opaque colours; the exact palette relies on that. In
  // order of first appearance, not sorted.
  std::vector<uint32_t> listed;
};

ColourCensus TakeCensus(const Image& image) {
  ColourCensus census;
  // 2^18 words of 64 bits make the 2^24 bits, 2 MiB whatever the image's size.
  std::vector<uint64_t> seen(1u << 18);
  const size_t pixels = PixelCount(image);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image.bgr[3 * i];
    const uint8_t alpha = image.AlphaAt(i);
    if (alpha != 0 && alpha != 255) census.colours.partialAlpha = true;
    // A transparent pixel adds no colour of its own: its RGB is ignored, so many different hidden
    // colours still cost one palette entry.
    if (!StaysOpaque(alpha)) {
      census.colours.transparent = true;
      continue;
    }
    const uint32_t colour = ColourAt(p);
    // The upper 18 bits of the colour pick the word and the lower 6 the bit: colour 65 is bit 1 of
    // word 1.
    uint64_t& word = seen[colour >> 6];
    const uint64_t bit = uint64_t{1} << (colour & 63);
    if (word & bit) continue;
    word |= bit;
    ++census.colours.opaque;
    if (census.listed.size() <= 256) census.listed.push_back(colour);
  }
  return census;
}

// --- Median cut ------------------------------------------------------------

constexpr int kCellBits = 5;
constexpr int kCellShift = 8 - kCellBits;
constexpr uint32_t kCellSide = 1u << kCellBits;

// Keeps the top 5 bits of each channel. (96, 96, 40) and (102, 98, 44) both give 12, 12, 5 and so
// cell 12 * 1024 + 12 * 32 + 5 = 12677.
uint32_t CellOf(uint32_t colour) {
  const uint32_t r = (colour >> 16) >> kCellShift, g = ((colour >> 8) & 255) >> kCellShift,
                 b = (colour & 255) >> kCellShift;
  return (r << (2 * kCellBits)) | (g << kCellBits) | b;
}

// Undoes CellOf for one channel: cell 12677 gives 12 for red, 12 for green and 5 for blue.
uint32_t CellCoordinate(uint32_t cell, int channel) {  // 0 red, 1 green, 2 blue
  return (cell >> ((2 - channel) * kCellBits)) & (kCellSide - 1);
}

// One histogram cell: how many pixels, the sums of their channels, and the
// colour that a majority vote (Boyer and Moore's) leaves standing, with a
// lower bound of how many pixels have exactly it.
struct Cell {
  uint64_t count = 0;
  uint64_t sum[3] = {0, 0, 0};
  uint32_t candidate = 0;
  uint64_t votes = 0;
};

// The range is half open, low and high are inclusive cell coordinates. Boxes share one list of
// cells without overlapping, and a split reorders only its own range, so the other boxes stay
// valid.
struct Box {
  size_t begin, end;  // a range of the list of occupied cells
  uint64_t count;
  uint32_t low[3], high[3];
};

Box MakeBox(const std::vector<Cell>& cells, const std::vector<uint32_t>& occupied, size_t begin, size_t end) {
  // low starts at 32, above the largest coordinate 31, so the first cell replaces it. The range
  // must not be empty: low would stay above high and the unsigned side lengths would wrap.
  Box box{begin, end, 0, {kCellSide, kCellSide, kCellSide}, {0, 0, 0}};
  for (size_t i = begin; i < end; ++i) {
    box.count += cells[occupied[i]].count;
    for (int c = 0; c < 3; ++c) {
      box.low[c] = std::min(box.low[c], CellCoordinate(occupied[i], c));
      box.high[c] = std::max(box.high[c], CellCoordinate(occupied[i], c));
    }
  }
  return box;
}

// Lengths are in cells, not colour levels. On a tie the earlier channel wins, red before green
// before blue.
int LongestSide(const Box& box) {
  int longest = 0;
  for (int c = 1; c < 3; ++c) {
    if (box.high[c] - box.low[c] > box.high[longest] - box.low[longest]) longest = c;
  }
  return longest;
}

// The box most worth splitting: many pixels over a wide range of colour.
// None (boxes.size()) when every box is a single cell.
size_t BoxToSplit(const std::vector<Box>& boxes) {
  size_t chosen = boxes.size();
  uint64_t best = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const int side = LongestSide(boxes[i]);
    // 1000 pixels across 3 steps score 3000 and go before 2500 pixels across 1 step. A single cell
    // scores 0, which the strict comparison below cannot choose; equal scores go to the earlier
    // box.
    const uint64_t score = boxes[i].count * (boxes[i].high[side] - boxes[i].low[side]);
    if (score > best) best = score, chosen = i;
  }
  return chosen;
}

// Splits boxes[index] at the weighted median of its longest side.
void SplitBox(const std::vector<Cell>& cells, std::vector<uint32_t>* occupied, std::vector<Box>* boxes,
              size_t index) {
  // A copy, because box.end is still needed after boxes[index] has been overwritten with the lower
  // half.
  const Box box = (*boxes)[index];
  const int side = LongestSide(box);
  // Cells that share a coordinate are ordered by cell number. Without that tie-break std::sort
  // could order them differently between libraries, and the cut would fall elsewhere.
  std::sort(occupied->begin() + box.begin, occupied->begin() + box.end, [side](uint32_t a, uint32_t b) {
    const uint32_t ca = CellCoordinate(a, side), cb = CellCoordinate(b, side);
    return ca != cb ? ca < cb : a < b;
  });
  uint64_t below = 0;
  size_t cut = box.begin;
  // Cells go to the lower half while it holds at most half of the pixels; the last cell is kept
  // for the upper half. With counts 3, 2, 4, 1 the cut comes after the second cell, 5 pixels on
  // each side.
  while (cut + 1 < box.end && 2 * (below + cells[(*occupied)[cut]].count) <= box.count) {
    below += cells[(*occupied)[cut]].count;
    ++cut;
  }
  // The first cell alone may outweigh the rest, as with counts 9 and 1; it then forms the lower
  // half by itself, since neither half may be empty.
  if (cut == box.begin) cut = box.begin + 1;
  (*boxes)[index] = MakeBox(cells, *occupied, box.begin, cut);
  boxes->push_back(MakeBox(cells, *occupied, cut, box.end));
}

// The box's colour: the mean of its pixels, or the one colour that alone
// holds more than half of them (a line colour stays exact).
uint32_t BoxColour(const std::vector<Cell>& cells, const std::vector<uint32_t>& occupied, const Box& box) {
  uint64_t sum[3] = {0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i) {
    const Cell& cell = cells[occupied[i]];
    // votes cannot exceed the number of pixels that have the candidate colour, so passing this
    // test proves a majority of the whole box, not just of the cell.
    if (2 * cell.votes > box.count) return cell.candidate;
    for (int c = 0; c < 3; ++c) sum[c] += cell.sum[c];
  }
  uint32_t colour = 0;
  // Adding half the count rounds to the nearest level: a sum of 18 over 4 pixels gives 20 / 4 = 5.
  // The count is not 0, as a box holds only occupied cells.
  for (int c = 0; c < 3; ++c) colour = colour << 8 | static_cast<uint32_t>((sum[c] + box.count / 2) / box.count);
  return colour;
}

// --- Nearest colour ------------------------------------------------------

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 255); }

// Finds the palette entry nearest to a colour: entries sorted by green,
// searched outwards from the colour's green until the green distance alone
// exceeds the best found; recent answers kept in a direct-mapped cache.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<uint32_t>& palette) : keys_(kCacheSize, 0), answers_(kCacheSize, 0) {
    for (size_t i = 0; i < palette.size(); ++i) {
      // The index is the position in the palette as given, before the sort by green. It is one
      // byte, so the palette may have at most 256 entries.
      byGreen_.push_back({Channel(palette[i], 8), palette[i], static_cast<uint8_t>(i)});
    }
    std::sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
      return a.green != b.green ? a.green < b.green : a.index < b.index;
    });
  }

  uint8_t operator()(uint32_t colour) {
    const size_t slot = static_cast<uint32_t>(uint64_t{colour} * 2654435761u) >> (32 - kCacheBits);  // the low 32 bits
    const uint32_t key = colour | 0x01000000u;  // never 0, the empty slot
    if (keys_[slot] != key) {
      // Two colours that share a slot evict each other. That costs another search but cannot give
      // a wrong answer, because the whole colour is compared.
      keys_[slot] = key;
      answers_[slot] = Search(colour);
    }
    return answers_[slot];
  }

 private:
  struct Entry {
    int green;
    uint32_t colour;
    uint8_t index;
  };
  static constexpr int kCacheBits = 16;
  static constexpr size_t kCacheSize = size_t{1} << kCacheBits;

  // Two cursors leave the colour's green, one up and one down. best only falls and the green
  // distance only grows, so a side that has stopped cannot become worth resuming.
  uint8_t Search(uint32_t colour) const {
    const int r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0);
    const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), g,
                                        [](const Entry& e, int green) { return e.green < green; });
    // Above any real distance, which is at most 3 * 255 * 255 = 195075, so the first entry
    // considered is taken.
    int best = 1 << 30;
    uint8_t bestIndex = 0;
    const auto consider = [&](const Entry& e) {
      const int dr = Channel(e.colour, 16) - r, dg = e.green - g, db = Channel(e.colour, 0) - b;
      const int distance = dr * dr + dg * dg + db * db;
      // Equal distances go to the lower palette index, so the answer doesn't depend on the order
      // of the visit. That is also why the loop below tests with <=: at a best of 25, an entry 5
      // greens away may still tie.
      if (distance < best || (distance == best && e.index < bestIndex)) best = distance, bestIndex = e.index;
    };
    auto up = start, down = start;
    while (true) {
      bool going = false;
      if (up != byGreen_.end() && (up->green - g) * (up->green - g) <= best) consider(*up++), going = true;
      if (down != byGreen_.begin() && (g - (down - 1)->green) * (g - (down - 1)->green) <= best) {
        consider(*--down), going = true;
      }
      if (!going) break;
    }
    return bestIndex;
  }

  std::vector<Entry> byGreen_;
  std::vector<uint32_t> keys_;
  std::vector<uint8_t> answers_;
};

// --- LZW -----------------------------------------------------------------

class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>* out) : out_(out) {}
  // Codes are packed from the lowest bit up. Fewer than 8 bits remain between calls, so a 12-bit
  // code brings the total to at most 19. The code must fit in width bits, or it would spill into
  // its successor.
  void Put(uint32_t code, int width) {
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      out_->push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes the last partial byte, its unused high bits zero. Without this call the tail of the
  // stream is lost.
  void Finish() {
    if (count_ > 0) out_->push_back(static_cast<uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
  }

 private:
  // Not owned; must outlive the writer.
  std::vector<uint8_t>* out_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

constexpr uint32_t kLzwCodes = 4096;

// The string table: (prefix code, next index) → code, open addressing.
class StringTable {
 public:
  StringTable() : keys_(kSlots, 0), codes_(kSlots, 0) {}
  // Only the keys need clearing: a code is read only from a slot whose key has matched.
  void Clear() { std::fill(keys_.begin(), keys_.end(), 0); }
  // The slot of the string, holding its code or, when absent, free.
  size_t Find(uint32_t prefix, uint8_t next, bool* present) const {
    // The + 1 keeps the string of prefix 0 and index 0 apart from a free slot, which is 0.
    const uint32_t key = (prefix << 8 | next) + 1;
    size_t slot = static_cast<uint32_t>(uint64_t{key} * 2654435761u) >> (32 - kSlotBits);  // the low 32 bits
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    *present = keys_[slot] == key;
    return slot;
  }
  uint16_t CodeAt(size_t slot) const { return codes_[slot]; }
  // The slot must come from Find for this same string, with no Put or Clear in between.
  void Put(size_t slot, uint32_t prefix, uint8_t next, uint32_t code) {
    keys_[slot] = (prefix << 8 | next) + 1;
    codes_[slot] = static_cast<uint16_t>(code);
  }

 private:
  static constexpr int kSlotBits = 13;  // twice the codes, so probes stay short
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> codes_;
};

// 700 bytes become blocks of 255, 255 and 190 and then the zero that ends the series. Empty data
// gives the zero alone.
void AppendSubBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  for (size_t at = 0; at < size; at += 255) {
    const size_t length = std::min<size_t>(255, size - at);
    out->push_back(static_cast<uint8_t>(length));
    out->insert(out->end(), data + at, data + at + length);
  }
  out->push_back(0);
}

void AppendLe16(uint32_t value, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

// --- The pixels as palette indices ----------------------------------------

struct Indexed {
  GifColours colours;
  std::vector<uint32_t> palette;  // 0xRRGGBB; the transparent entry, if any, last
  int transparentIndex = -1;
  std::vector<uint8_t> indices;
};

Indexed IndexPixels(const Image& image) {
  const ColourCensus census = TakeCensus(image);
  Indexed indexed;
  indexed.colours = census.colours;
  const bool quantised = census.colours.Quantised();
  if (quantised) {
    // With transparency one of the 256 places is held back, so that the transparent index still
    // fits in a byte.
    indexed.palette = MedianCutPalette(image, census.colours.transparent ? 255 : 256);
  } else {
    indexed.palette = census.listed;
    // The census lists colours as they appear; sorting lets the binary search below use a colour's
    // position as its index.
    std::sort(indexed.palette.begin(), indexed.palette.end());
  }
  std::optional<NearestColour> nearest;
  if (quantised) nearest.emplace(indexed.palette);
  // Copied before the transparent entry is appended: a 0 at the end would break the order that the
  // binary search needs.
  const std::vector<uint32_t> colours = indexed.palette;  // sorted, for the exact case
  if (census.colours.transparent) {
    indexed.transparentIndex = static_cast<int>(indexed.palette.size());
    indexed.palette.push_back(0);
  }
  const size_t pixels = PixelCount(image);
  indexed.indices.resize(pixels);
  // No 24-bit colour equals this, so the first opaque pixel is always looked up. After that, runs
  // of one colour skip the search.
  uint32_t lastColour = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image.bgr[3 * i];
    if (!StaysOpaque(image.AlphaAt(i))) {
      indexed.indices[i] = static_cast<uint8_t>(indexed.transparentIndex);
      continue;
    }
    const uint32_t colour = ColourAt(p);
    if (colour != lastColour) {
      lastColour = colour;
      lastIndex = nearest ? (*nearest)(colour)
                          : static_cast<uint8_t>(std::lower_bound(colours.begin(), colours.end(), colour) -
                                                 colours.begin());
    }
    indexed.indices[i] = lastIndex;
  }
  return indexed;
}

}  // namespace

GifColours CountGifColours(const Image& image) { return TakeCensus(image).colours; }

// The two notes are independent and may both appear. 256 opaque colours with transparency need 257
// entries and so count as quantised, which is why that text mentions the transparency.
std::vector<std::string> GifNotes(const GifColours& colours, const std::string& outputName) {
  std::vector<std::string> notes;
  if (colours.Quantised()) {
    notes.push_back(outputName + ": the image has " + std::to_string(colours.opaque) + " colours" +
                    (colours.transparent ? " and transparency" : "") +
                    "; GIF keeps 256: quantised (median cut, nearest colour, no dithering)");
  }
  if (colours.partialAlpha) {
    notes.push_back(outputName + ": transparency reduced to on/off (alpha below 128 transparent, the rest opaque)");
  }
  return notes;
}

std::vector<uint32_t> MedianCutPalette(const Image& image, size_t count) {
  std::vector<Cell> cells(size_t{1} << (3 * kCellBits));
  const size_t pixels = PixelCount(image);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image.bgr[3 * i];
    if (!StaysOpaque(image.AlphaAt(i))) continue;
    const uint32_t colour = ColourAt(p);
    Cell& cell = cells[CellOf(colour)];
    ++cell.count;
    cell.sum[0] += p[2], cell.sum[1] += p[1], cell.sum[2] += p[0];
    // The colours A, A, B leave A with 1 vote; A, B, C leave C with 1, as B cancels A and C takes
    // the empty place.
    if (cell.votes == 0) {
      cell.candidate = colour, cell.votes = 1;
    } else if (cell.candidate == colour) {
      ++cell.votes;
    } else {
      --cell.votes;
    }
  }
  std::vector<uint32_t> occupied;
  for (uint32_t i = 0; i < cells.size(); ++i) {
    if (cells[i].count) occupied.push_back(i);
  }
  std::vector<uint32_t> palette;
  // The steps below need at least one occupied cell: a box without pixels would make BoxColour
  // divide by zero.
  if (occupied.empty() || count == 0) return palette;
  std::vector<Box> boxes{MakeBox(cells, occupied, 0, occupied.size())};
  while (boxes.size() < count) {
    const size_t index = BoxToSplit(boxes);
    if (index == boxes.size()) break;
    SplitBox(cells, &occupied, &boxes, index);
  }
  for (const Box& box : boxes) palette.push_back(BoxColour(cells, occupied, box));
  // Two boxes can come to the same colour. Sorting brings equal entries together for unique to
  // drop, so the palette can be shorter than the number of boxes.
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

std::vector<uint8_t> GifLzw(const uint8_t* indices, size_t count, int minCodeSize) {
  // For minCodeSize 2 the indices are codes 0 to 3, clear is 4, end is 5, and the first stored
  // string gets 6.
  const uint32_t clear = 1u << minCodeSize, end = clear + 1;
  std::vector<uint8_t> out;
  CodeWriter writer(&out);
  StringTable table;
  int width = minCodeSize + 1;
  uint32_t next = end + 1;
  writer.Put(clear, width);
  if (count > 0) {
    // current is the code of the longest known string that ends at the last index read. The
    // indices 1, 1, 1 give the codes clear, 1, 6, end: 6 is stored for "1, 1" at the second index
    // and used at the third.
    uint32_t current = indices[0];
    for (size_t i = 1; i < count; ++i) {
      bool present;
      const size_t slot = table.Find(current, indices[i], &present);
      if (present) {
        current = table.CodeAt(slot);
        continue;
      }
      writer.Put(current, width);
      // The reader learns each string one code later than it is stored here, so the width grows
      // only when next passes the power of two. Starting at 3 bits, storing code 7 changes
      // nothing; storing code 8 makes next 9 and the width 4.
      table.Put(slot, current, indices[i], next++);
      // The reader widens its codes once the table holds a code that needs
      // the next width; at 4096 codes the table starts again.
      if (next > (1u << width) && width < 12) ++width;
      // The clear code still goes out at the old width; only the codes after it start narrow
      // again. The pending index isn't lost, as it begins the next string below.
      if (next == kLzwCodes) {
        writer.Put(clear, width);
        table.Clear();
        width = minCodeSize + 1;
        next = end + 1;
      }
      current = indices[i];
    }
    writer.Put(current, width);
    // The reader counts a code for this last one too before it reads the end.
    if (++next > (1u << width) && width < 12) ++width;
  }
  // For no indices at all, only clear and end are written: with minCodeSize 2 that is 4 | 5 << 3,
  // the single byte 0x2C.
  writer.Put(end, width);
  writer.Finish();
  return out;
}

// A refused image leaves *gif and *colours as they were and sets only *why; on success the old
// contents of *gif are replaced.
bool EncodeGif(const Image& image, const std::vector<std::string>& comments, std::vector<uint8_t>* gif,
               std::string* why, GifColours* colours, const StageProgress& progress) {
  if (image.width > kGifLargestSide || image.height > kGifLargestSide) {
    *why = SideLimitText("GIF", kGifLargestSide, image.width, image.height);
    return false;
  }
  if (image.width < 1 || image.height < 1) {
    *why = "the image has no pixels";
    return false;
  }
  progress(0, 2);
  const Indexed indexed = IndexPixels(image);
  progress(1, 2);
  if (colours) *colours = indexed.colours;
  // The smallest power of two that holds the palette, at least 2 entries: 43 colours take 6 bits,
  // a table of 64. The palette has at most 256 entries, so 8 bits are enough.
  int tableBits = 1;
  while ((size_t{1} << tableBits) < indexed.palette.size()) ++tableBits;
  std::vector<uint8_t>& out = *gif;
  out.assign({'G', 'I', 'F', '8', '9', 'a'});
  AppendLe16(static_cast<uint32_t>(image.width), &out);
  AppendLe16(static_cast<uint32_t>(image.height), &out);
  // The low three bits hold the table size less one: 6 bits give 0xF5, 8 bits give 0xF7.
  out.push_back(static_cast<uint8_t>(0x80 | (7 << 4) | (tableBits - 1)));  // global table, 8 bits a channel
  out.push_back(0);  // background colour
  out.push_back(0);  // pixel aspect: not given
  // The table must be as long as the header declares, so spare entries are filled with black;
  // otherwise a reader would take the next blocks for colours.
  for (size_t i = 0; i < (size_t{1} << tableBits); ++i) {
    const uint32_t colour = i < indexed.palette.size() ? indexed.palette[i] : 0;
    out.push_back(static_cast<uint8_t>(colour >> 16));
    out.push_back(static_cast<uint8_t>(colour >> 8));
    out.push_back(static_cast<uint8_t>(colour));
  }
  size_t commentBytes = 0;
  for (const std::string& comment : comments) {
    if (comment.empty()) continue;
    // The first comment that goes over the limit ends the list, even if a later one would fit. Of
    // three comments of half the limit each, two are written.
    if (commentBytes + comment.size() > kGifCommentBytes) break;
    commentBytes += comment.size();
    out.push_back(0x21);
    out.push_back(0xFE);
    AppendSubBlocks(reinterpret_cast<const uint8_t*>(comment.data()), comment.size(), &out);
  }
  // This extension applies to the image that follows it, so it has to come before the image
  // descriptor.
  if (indexed.transparentIndex >= 0) {
    // Graphic Control Extension: no disposal, no delay, a transparent index.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<uint8_t>(indexed.transparentIndex), 0x00});
  }
  out.push_back(0x2C);
  AppendLe16(0, &out);
  AppendLe16(0, &out);
  AppendLe16(static_cast<uint32_t>(image.width), &out);
  AppendLe16(static_cast<uint32_t>(image.height), &out);
  out.push_back(0);  // no local table, not interlaced
  // GIF allows no code size below 2, so an image with a two-entry table still starts with 3-bit
  // codes.
  const int minCodeSize = std::max(2, tableBits);
  out.push_back(static_cast<uint8_t>(minCodeSize));
  const std::vector<uint8_t> codes = GifLzw(indexed.indices.data(), indexed.indices.size(), minCodeSize);
  AppendSubBlocks(codes.data(), codes.size(), &out);
  out.push_back(0x3B);
  progress(2, 2);
  return true;
}

// The colours in findings are created before the encoding starts, so after a refusal they are
// present with their default values.
bool WriteGifFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why) {
  return EncodeGif(request.image, request.metadata ? request.metadata->comments : std::vector<std::string>(), bytes,
                   why, findings ? &findings->gifColours.emplace() : nullptr, request.progress);
}
