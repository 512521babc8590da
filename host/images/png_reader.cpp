#include "host/images/png_reader.h"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/images/byte_order.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WZ_PNG_SSSE3 1
#endif

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// What libspng may hold of the chunks it is shown (PLTE at most, since it
// sees no ancillary chunk); the image data passes through row by row.
constexpr size_t kChunkCacheLimit = size_t{1} << 20;

// Adam7: where each pass's pixels start and how far apart they lie.
constexpr uint32_t kPassXStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t kPassYStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t kPassXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t kPassYStep[7] = {8, 8, 8, 4, 4, 2, 2};

// libdeflate's CRC-32 (carry-less multiplication where the processor has
// it) is several times zlib's speed over the image data.
bool ChunkCrcRight(const uint8_t* chunk, uint32_t length) {
  return libdeflate_crc32(0, chunk + 4, 4 + static_cast<size_t>(length)) == Be32(chunk + 8 + length);
}

struct Piece {
  const uint8_t* data;
  size_t size;
};

// The bytes libspng reads: the signature and the critical chunks, in the
// file's order, as one stream.
struct Feed {
  std::vector<Piece> pieces;
  size_t index = 0;
  size_t offset = 0;
};

int ReadFeed(spng_ctx*, void* user, void* dest, size_t length) {
  Feed* feed = static_cast<Feed*>(user);
  uint8_t* out = static_cast<uint8_t*>(dest);
  while (length > 0) {
    if (feed->index == feed->pieces.size()) return SPNG_IO_EOF;
    const Piece& piece = feed->pieces[feed->index];
    const size_t n = std::min(length, piece.size - feed->offset);
    memcpy(out, piece.data + feed->offset, n);
    out += n;
    length -= n;
    feed->offset += n;
    if (feed->offset == piece.size) {
      ++feed->index;
      feed->offset = 0;
    }
  }
  return 0;
}

// The walk over the chunks: what libspng is shown, and the tRNS chunk,
// which is applied here (the first one before the image data, after the
// palette of a palette image, and only when its CRC is right).
struct Chunks {
  Feed feed;
  std::vector<uint8_t> trns;
  bool hasTrns = false;
};

void WalkChunks(const uint8_t* data, size_t size, Chunks* chunks) {
  chunks->feed.pieces.push_back({data, 8});
  size_t at = 8;
  uint8_t colourType = 0;
  bool sawPalette = false, sawData = false, sawTrns = false, ended = false;
  while (size - at >= 12) {
    const uint32_t length = Be32(data + at);
    if (length > kMaxChunkLength || size - at - 12 < length) break;
    const uint8_t* chunk = data + at;
    const uint8_t* body = chunk + 8;
    const auto is = [&](const char* name) { return memcmp(chunk + 4, name, 4) == 0; };
    if ((chunk[4] & 0x20) == 0) chunks->feed.pieces.push_back({chunk, 12 + static_cast<size_t>(length)});
    if (is("IHDR") && length == 13) {
      colourType = body[9];
    } else if (is("PLTE")) {
      sawPalette = true;
    } else if (is("IDAT")) {
      sawData = true;
    } else if (is("tRNS") && !sawData && !sawTrns && (colourType != 3 || sawPalette)) {
      sawTrns = true;
      if (ChunkCrcRight(chunk, length)) {
        chunks->hasTrns = true;
        chunks->trns.assign(body, body + length);
      }
    } else if (is("IEND")) {
      ended = true;
      break;
    }
    at += 12 + static_cast<size_t>(length);
  }
  // A cut or broken chunk: libspng is shown the rest, and says what is wrong.
  if (!ended && at < size) chunks->feed.pieces.push_back({data + at, size - at});
}

// The first critical chunk whose CRC is wrong, for the message.
std::string ChunkWithWrongCrc(const Feed& feed) {
  for (size_t i = 1; i < feed.pieces.size(); ++i) {
    const Piece& piece = feed.pieces[i];
    if (piece.size < 12) continue;
    const uint32_t length = Be32(piece.data);
    if (piece.size != 12 + static_cast<size_t>(length)) continue;
    if (!ChunkCrcRight(piece.data, length)) return std::string(reinterpret_cast<const char*>(piece.data + 4), 4);
  }
  return "";
}

// The pixels' source: the file's samples as libspng gives them in its own
// format (host-endian for 16 bits), and how they become BGR and alpha.
struct Source {
  uint8_t colourType = 0;
  uint8_t depth = 8;
  uint32_t channels = 1;
  std::vector<uint8_t> palette;  // 4 bytes an entry: red, green, blue, alpha
  uint32_t paletteCount = 0;
  bool keyed = false;  // a tRNS colour key for grey or RGB
  uint16_t key[3] = {0, 0, 0};
  bool alpha = false;  // whether the picture gets an alpha plane
};

uint32_t Sample(const uint8_t* row, size_t index, uint8_t depth) {
  if (depth == 8) return row[index];
  if (depth == 16) {
    uint16_t value;
    memcpy(&value, row + 2 * index, 2);
    return value;
  }
  const size_t bit = index * depth;
  return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
}

uint8_t To8(uint32_t value, uint8_t depth) {
  if (depth == 16) return Round16To8(value);
  if (depth == 8) return static_cast<uint8_t>(value);
  return static_cast<uint8_t>(value * 255 / ((1u << depth) - 1));
}

// 8-bit RGB to BGR and RGBA to BGR plus alpha, the rows of most PNG
// files: with SSSE3's byte shuffle where the processor has it (5 and 4
// pixels a step), one pixel at a time otherwise and for the rest.
void RgbToBgrPlain(const uint8_t* rgb, uint8_t* bgr, size_t from, size_t pixels) {
  for (size_t x = from; x < pixels; ++x) {  // also in place (bgr == rgb)
    const uint8_t red = rgb[3 * x], green = rgb[3 * x + 1], blue = rgb[3 * x + 2];
    bgr[3 * x] = blue;
    bgr[3 * x + 1] = green;
    bgr[3 * x + 2] = red;
  }
}

void RgbaToBgrAndAlphaPlain(const uint8_t* rgba, uint8_t* bgr, uint8_t* alpha, size_t from, size_t pixels) {
  for (size_t x = from; x < pixels; ++x) {
    bgr[3 * x] = rgba[4 * x + 2];
    bgr[3 * x + 1] = rgba[4 * x + 1];
    bgr[3 * x + 2] = rgba[4 * x];
    alpha[x] = rgba[4 * x + 3];
  }
}

#ifdef WZ_PNG_SSSE3
// Each step reads and writes 16 bytes (5 pixels and the next one's first
// byte as it was, which the next step reads again), so it stops a pixel
// early; it works in place too.
__attribute__((target("ssse3"))) void RgbToBgrSsse3(const uint8_t* rgb, uint8_t* bgr, size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t x = 0;
  for (; x + 6 <= pixels; x += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 3 * x), _mm_shuffle_epi8(v, order));
  }
  RgbToBgrPlain(rgb, bgr, x, pixels);
}

// Four pixels a step: their 12 bytes of BGR (written as 16, the last 4
// written again by the next step) and 4 alphas.
__attribute__((target("ssse3"))) void RgbaToBgrAndAlphaSsse3(const uint8_t* rgba, uint8_t* bgr, uint8_t* alpha,
                                                             size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
  size_t x = 0;
  for (; x + 6 <= pixels; x += 4) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * x)), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 3 * x), v);
    const int alphas = _mm_cvtsi128_si32(_mm_srli_si128(v, 12));
    memcpy(alpha + x, &alphas, 4);
  }
  RgbaToBgrAndAlphaPlain(rgba, bgr, alpha, x, pixels);
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void RgbToBgr(const uint8_t* rgb, uint8_t* bgr, size_t pixels) {
#ifdef WZ_PNG_SSSE3
  if (HasSsse3()) return RgbToBgrSsse3(rgb, bgr, pixels);
#endif
  RgbToBgrPlain(rgb, bgr, 0, pixels);
}

void RgbaToBgrAndAlpha(const uint8_t* rgba, uint8_t* bgr, uint8_t* alpha, size_t pixels) {
#ifdef WZ_PNG_SSSE3
  if (HasSsse3()) return RgbaToBgrAndAlphaSsse3(rgba, bgr, alpha, pixels);
#endif
  RgbaToBgrAndAlphaPlain(rgba, bgr, alpha, 0, pixels);
}

// A palette pixel's colour into `out` (blue, green, red) and its alpha.
// False, with `why`, at an index past the palette.
bool FromPalette(const Source& source, uint32_t index, uint32_t x, int32_t y, uint8_t* out, uint8_t* alpha,
                 std::string* why) {
  if (index >= source.paletteCount) {
    *why = "the file is corrupt (pixel " + std::to_string(x) + ", " + std::to_string(y) + " has palette index " +
           std::to_string(index) + ", past the end of its " + std::to_string(source.paletteCount) + "-entry palette)";
    return false;
  }
  const uint8_t* entry = &source.palette[4 * static_cast<size_t>(index)];
  out[0] = entry[2];
  out[1] = entry[1];
  out[2] = entry[0];
  *alpha = entry[3];
  return true;
}

// The pixels first, first + step, ... of the decoded row `row` into the
// picture's row y. False, with `why`, at a palette index past the palette.
bool ConvertRow(const Source& source, const uint8_t* row, uint32_t first, uint32_t step, Image* image, int32_t y,
                std::string* why) {
  const uint32_t width = static_cast<uint32_t>(image->width);
  uint8_t* bgr = image->Row(y);
  uint8_t* alpha = source.alpha ? image->alpha.data() + static_cast<size_t>(y) * width : nullptr;
  const uint8_t depth = source.depth;
  // The common pictures, a whole row at a time.
  if (depth == 8 && step == 1 && source.colourType == 2 && !source.keyed) {
    RgbToBgr(row, bgr, width);
    return true;
  }
  if (depth == 8 && step == 1 && source.colourType == 6) {
    RgbaToBgrAndAlpha(row, bgr, alpha, width);
    return true;
  }
  for (uint32_t x = first; x < width; x += step) {
    const size_t s = static_cast<size_t>(x) * source.channels;
    uint8_t* out = bgr + 3 * static_cast<size_t>(x);
    uint8_t a = 255;
    switch (source.colourType) {
      case 0: {
        const uint32_t v = Sample(row, s, depth);
        out[0] = out[1] = out[2] = To8(v, depth);
        if (source.keyed && v == source.key[0]) a = 0;
        break;
      }
      case 2: {
        const uint32_t r = Sample(row, s, depth), g = Sample(row, s + 1, depth), b = Sample(row, s + 2, depth);
        out[0] = To8(b, depth);
        out[1] = To8(g, depth);
        out[2] = To8(r, depth);
        if (source.keyed && r == source.key[0] && g == source.key[1] && b == source.key[2]) a = 0;
        break;
      }
      case 3:
        if (!FromPalette(source, Sample(row, s, depth), x, y, out, &a, why)) return false;
        break;
      case 4:
        out[0] = out[1] = out[2] = To8(Sample(row, s, depth), depth);
        a = To8(Sample(row, s + 1, depth), depth);
        break;
      default:  // 6
        out[0] = To8(Sample(row, s + 2, depth), depth);
        out[1] = To8(Sample(row, s + 1, depth), depth);
        out[2] = To8(Sample(row, s, depth), depth);
        a = To8(Sample(row, s + 3, depth), depth);
        break;
    }
    if (alpha) alpha[x] = a;
  }
  return true;
}

std::string DecoderProblem(int result, const Feed& feed, const spng_ihdr* header) {
  if (result == SPNG_EMEM && header) {
    return "there is not enough memory for its " + SizeText(header->width, header->height) + " pixels";
  }
  if (result == SPNG_ECHUNK_CRC) {
    const std::string chunk = ChunkWithWrongCrc(feed);
    if (!chunk.empty()) return "the file is corrupt (the CRC of its " + chunk + " chunk is wrong)";
  }
  return std::string("the file is corrupt (") + spng_strerror(result) + ")";
}

// The palette and tRNS as the pixels need them. A tRNS that does not fit
// the picture (a colour key of the wrong length, more alphas than palette
// entries, any tRNS with an alpha channel) is left out, as libpng does.
bool PrepareSource(spng_ctx* ctx, const spng_ihdr& header, const Chunks& chunks, Source* source, std::string* why) {
  static const uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  source->colourType = header.color_type;
  source->depth = header.bit_depth;
  source->channels = kChannels[header.color_type];
  const std::vector<uint8_t>& trns = chunks.trns;
  if (header.color_type == 3) {
    spng_plte plte;
    const int result = spng_get_plte(ctx, &plte);
    if (result != 0) {
      *why = DecoderProblem(result, chunks.feed, &header);
      return false;
    }
    source->paletteCount = plte.n_entries;
    source->palette.assign(4 * static_cast<size_t>(plte.n_entries), 255);
    const bool alphas = chunks.hasTrns && !trns.empty() && trns.size() <= plte.n_entries;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
      uint8_t* entry = &source->palette[4 * static_cast<size_t>(i)];
      entry[0] = plte.entries[i].red;
      entry[1] = plte.entries[i].green;
      entry[2] = plte.entries[i].blue;
      if (alphas && i < trns.size()) entry[3] = trns[i];
    }
    source->alpha = alphas;
  } else if (header.color_type == 0 && chunks.hasTrns && trns.size() == 2) {
    source->keyed = true;
    source->key[0] = Be16(&trns[0]);
  } else if (header.color_type == 2 && chunks.hasTrns && trns.size() == 6) {
    source->keyed = true;
    for (int c = 0; c < 3; ++c) source->key[c] = Be16(&trns[2 * c]);
  }
  source->alpha = source->alpha || source->keyed || header.color_type == 4 || header.color_type == 6;
  return true;
}

// The scanlines libspng will give, over every pass, for the progress line.
uint64_t Scanlines(const spng_ihdr& header) {
  if (header.interlace_method == 0) return header.height;
  uint64_t lines = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (header.width <= kPassXStart[pass] || header.height <= kPassYStart[pass]) continue;
    lines += (header.height - kPassYStart[pass] + kPassYStep[pass] - 1) / kPassYStep[pass];
  }
  return lines;
}

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool DecodeRows(spng_ctx* ctx, const spng_ihdr& header, const Source& source, const Feed& feed,
                const StageProgress& progress, Image* image, std::string* why) {
  int result = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
  if (result != 0) {
    *why = DecoderProblem(result, feed, &header);
    return false;
  }
  const size_t rowBytes = (static_cast<size_t>(header.width) * source.channels * source.depth + 7) / 8;
  std::vector<uint8_t> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    *why = DecoderProblem(SPNG_EMEM, feed, &header);
    return false;
  }
  const bool interlaced = header.interlace_method != 0;
  const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
  const uint64_t lines = Scanlines(header);
  const uint64_t every = std::max<uint64_t>(1, lines / 64);
  progress(0, pixels);
  for (uint64_t line = 1;; ++line) {
    spng_row_info info;
    result = spng_get_row_info(ctx, &info);
    if (result == 0) {
      // Sub-byte samples of a pass are put into the row by OR.
      if (interlaced && source.depth < 8) std::fill(row.begin(), row.end(), 0);
      result = spng_decode_row(ctx, row.data(), rowBytes);
    } else if (result == SPNG_EOI) {
      break;  // the last row gave 0, not SPNG_EOI (libspng 0.7.3 does so for a 1 × 1 Adam7 picture)
    }
    if (result != 0 && result != SPNG_EOI) {
      *why = DecoderProblem(result, feed, &header);
      return false;
    }
    const int pass = interlaced ? info.pass : 6;
    if (info.row_num >= header.height || pass < 0 || pass > 6) {
      *why = "the file is corrupt (a row past the image's end)";
      return false;
    }
    if (!ConvertRow(source, row.data(), kPassXStart[pass], kPassXStep[pass], image, static_cast<int32_t>(info.row_num),
                    why)) {
      return false;
    }
    if (line % every == 0) progress(pixels * std::min(line, lines) / lines, pixels);
    if (result == SPNG_EOI) break;
  }
  // The chunks after the image data, so that the last IDAT's CRC is checked
  // too.
  result = spng_decode_chunks(ctx);
  if (result != 0) {
    *why = DecoderProblem(result, feed, &header);
    return false;
  }
  progress(pixels, pixels);
  return true;
}

// 8-bit RGB without Adam7 or tRNS, the form of most photographs: the image
// data joined and inflated at once by libdeflate straight into the
// picture's buffer, which holds the filtered rows (3 × width + 1 bytes
// each); the rows are then unfiltered in place, each moved up to its place
// in the 3 × width rows, and turned to BGR. Every chunk's CRC is checked
// first. Anything else, or anything wrong, is left to libspng, which then
// also gives the words of a refusal.
enum class Whole { kRead, kRefused, kLeftToLibspng };

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row's filter undone from `in` into `out`, which starts before `in`
// (so each byte is read before it is overwritten), `prior` the row above
// as unfiltered.
bool UnfilterRgb8(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
  switch (filter) {
    case 0:
      memmove(out, in, length);
      return true;
    case 1:
      for (size_t i = 0; i < 3; ++i) out[i] = in[i];
      for (size_t i = 3; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - 3]);
      return true;
    case 2:
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i] / 2);
      for (size_t i = 3; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + (out[i - 3] + prior[i]) / 2);
      return true;
    case 4:
      for (size_t i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
      for (size_t i = 3; i < length; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + Paeth(out[i - 3], prior[i], prior[i - 3]));
      }
      return true;
    default:
      return false;
  }
}

// The image data of an 8-bit RGB picture that the whole-buffer path can
// read: the chunks whole, known, their CRCs right, IHDR first, the IDAT
// chunks in one run, IEND last, no Adam7 or tRNS. Null to leave it to
// libspng; otherwise the last IDAT chunk, with *dataBytes the image data's
// length in all.
const Piece* Rgb8ImageData(const Chunks& chunks, size_t* dataBytes) {
  const std::vector<Piece>& pieces = chunks.feed.pieces;
  if (chunks.hasTrns || pieces.size() < 4) return nullptr;
  size_t runs = 0;
  const Piece* single = nullptr;
  bool inData = false;
  *dataBytes = 0;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (piece.size < 12 || piece.size != 12 + static_cast<size_t>(Be32(piece.data))) return nullptr;
    const uint32_t length = Be32(piece.data);
    const uint8_t* type = piece.data + 4;
    const bool idat = memcmp(type, "IDAT", 4) == 0;
    if ((i == 1) != (memcmp(type, "IHDR", 4) == 0)) return nullptr;
    if ((i + 1 == pieces.size()) != (memcmp(type, "IEND", 4) == 0)) return nullptr;
    if (!idat && i != 1 && i + 1 != pieces.size()) return nullptr;  // PLTE, unknown ones
    if (!ChunkCrcRight(piece.data, length)) return nullptr;
    if (idat && !inData) ++runs;
    inData = idat;
    if (idat) {
      *dataBytes += length;
      single = &piece;
    }
  }
  const uint8_t* header = pieces[1].data + 8;
  if (Be32(pieces[1].data) != 13 || header[8] != 8 || header[9] != 2 || header[10] != 0 || header[11] != 0 ||
      header[12] != 0 || runs != 1 || Be32(header) == 0 || Be32(header + 4) == 0) {
    return nullptr;
  }
  return single;
}

// The picture's buffer made to hold the filtered rows (3 × width + 1 bytes
// each), and the image data joined into *joined when it comes in several
// chunks. False, the picture emptied and `why` said, when memory runs out.
bool ReserveRgb8(const Chunks& chunks, uint32_t width, uint32_t height, size_t dataBytes, const Piece& last,
                 Image* image, std::vector<uint8_t>* joined, std::string* why) {
  const std::vector<Piece>& pieces = chunks.feed.pieces;
  try {
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->alpha.clear();
    image->bgr.resize((3 * static_cast<size_t>(width) + 1) * height);
    if (dataBytes != Be32(last.data)) {
      joined->reserve(dataBytes);
      for (size_t i = 2; i + 1 < pieces.size(); ++i) {
        joined->insert(joined->end(), pieces[i].data + 8, pieces[i].data + pieces[i].size - 4);
      }
    }
  } catch (const std::bad_alloc&) {
    *image = Image();
    *why = "there is not enough memory for its " + SizeText(width, height) + " pixels";
    return false;
  }
  return true;
}

// The filtered rows in the picture's buffer unfiltered in place, each moved
// up to its place in the 3 × width rows and turned to BGR. False at a
// filter type PNG does not have.
bool UnfilterRgb8Rows(uint32_t width, uint32_t height, const StageProgress& progress, Image* image) {
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  const std::vector<uint8_t> zeros(rowBytes);
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  const uint32_t every = std::max<uint32_t>(1, height / 64);
  uint8_t* base = image->bgr.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = base + static_cast<size_t>(y) * (rowBytes + 1);
    uint8_t* out = base + static_cast<size_t>(y) * rowBytes;
    if (!UnfilterRgb8(in[0], in + 1, y == 0 ? zeros.data() : out - rowBytes, out, rowBytes)) return false;
    // The row above as BGR, now that this one, which read it as RGB, is done.
    if (y > 0) RgbToBgr(out - rowBytes, out - rowBytes, width);
    if ((y + 1) % every == 0) progress(static_cast<uint64_t>(y + 1) * width, pixels);
  }
  RgbToBgr(base + (height - 1) * rowBytes, base + (height - 1) * rowBytes, width);
  image->bgr.resize(rowBytes * height);
  return true;
}

Whole ReadRgb8Whole(const Chunks& chunks, uint64_t maxPixels, const StageProgress& progress, Image* image,
                    std::string* why) {
  size_t dataBytes = 0;
  const Piece* last = Rgb8ImageData(chunks, &dataBytes);
  if (!last) return Whole::kLeftToLibspng;
  const uint8_t* header = chunks.feed.pieces[1].data + 8;
  const uint32_t width = Be32(header), height = Be32(header + 4);
  if (!CheckDecodedSize(width, height, maxPixels, why)) return Whole::kRefused;
  std::vector<uint8_t> joined;
  if (!ReserveRgb8(chunks, width, height, dataBytes, *last, image, &joined, why)) return Whole::kRefused;
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  progress(0, pixels);
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  const uint8_t* compressed = joined.empty() ? last->data + 8 : joined.data();
  const size_t filtered = image->bgr.size();
  size_t got = 0;
  if (!decompressor || libdeflate_zlib_decompress(decompressor.get(), compressed, dataBytes, image->bgr.data(),
                                                  filtered, &got) != LIBDEFLATE_SUCCESS ||
      got != filtered) {
    *image = Image();
    return Whole::kLeftToLibspng;
  }
  std::vector<uint8_t>().swap(joined);
  if (!UnfilterRgb8Rows(width, height, progress, image)) {
    *image = Image();
    return Whole::kLeftToLibspng;
  }
  progress(pixels, pixels);
  return Whole::kRead;
}

}  // namespace

bool ReadPng(const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  const uint8_t* const data = request.data;
  const size_t size = request.size;
  const uint64_t maxPixels = request.maxPixels;
  why->clear();
  if (size < 8 || memcmp(data, kSignature, 8) != 0) {
    *why = "the file is corrupt (no PNG signature)";
    return false;
  }
  Chunks chunks;
  WalkChunks(data, size, &chunks);
  switch (ReadRgb8Whole(chunks, maxPixels, request.progress, &decoded->image, why)) {
    case Whole::kRead:
      decoded->resolution = decoded->container.resolution;
      decoded->frames = std::max<uint32_t>(1, decoded->container.frames);
      return true;
    case Whole::kRefused:
      return false;
    case Whole::kLeftToLibspng:
      break;
  }
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) {
    *why = "there is not enough memory to decode it";
    return false;
  }
  spng_set_png_stream(ctx.get(), ReadFeed, &chunks.feed);
  spng_set_image_limits(ctx.get(), kMaxDecodedSide, kMaxDecodedSide);
  spng_set_chunk_limits(ctx.get(), kMaxChunkLength, kChunkCacheLimit);
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  spng_ihdr header;
  int result = spng_get_ihdr(ctx.get(), &header);
  if (result != 0) {
    *why = DecoderProblem(result, chunks.feed, nullptr);
    return false;
  }
  if (!CheckDecodedSize(header.width, header.height, maxPixels, why)) return false;
  if (header.width == 0 || header.height == 0) {
    *why = "the image has no pixels";
    return false;
  }
  Source source;
  if (!PrepareSource(ctx.get(), header, chunks, &source, why)) return false;
  Image& image = decoded->image;
  if (!AllocateDecoded(&image, header.width, header.height, source.alpha, why)) return false;
  if (!DecodeRows(ctx.get(), header, source, chunks.feed, request.progress, &image, why)) {
    image = Image();
    return false;
  }
  // The plane stays only when a pixel is not opaque, as for every decoder.
  if (!image.alpha.empty() && !HasTransparency(image)) std::vector<uint8_t>().swap(image.alpha);
  decoded->resolution = decoded->container.resolution;
  decoded->frames = std::max<uint32_t>(1, decoded->container.frames);
  return true;
}
