#include "host/images/jpeg_writer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>

#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_segments.h"
#include "host/images/strip_workers.h"

#include <jerror.h>

// libjpeg's entropy encoder as its compressor calls it (declared in
// jpegint.h, which not every build of the library installs; the same three
// methods since libjpeg 6). The strips' first pass puts one of its own in
// the compressor's place, to be handed the quantised blocks.
struct jpeg_entropy_encoder {
  void (*start_pass)(j_compress_ptr cinfo, boolean gather_statistics);
  boolean (*encode_mcu)(j_compress_ptr cinfo, JBLOCKROW* MCU_data);
  void (*finish_pass)(j_compress_ptr cinfo);
};

// libjpeg's Huffman table from symbol counts, as its own optimising pass
// makes it (the procedure of Annex K.2: code lengths limited to 16, the
// all-ones code left unused). Exported by the library, declared in its
// internal jchuff.h.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace {

// libjpeg's output appended to a vector through a small buffer of its own,
// so that the vector's pages are touched only as bytes arrive (room the
// caller reserved is never filled ahead), and growing it moves only what
// was written.
struct VectorDestination {
  jpeg_destination_mgr manager;  // first, so that libjpeg's pointer to it points to this
  std::vector<uint8_t>* bytes;
  JOCTET buffer[16 << 10];
};

void StartOutput(j_compress_ptr cinfo) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->bytes->clear();  // its room kept
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = sizeof destination->buffer;
}

// The buffer's first `count` bytes appended, the buffer emptied.
void Append(j_compress_ptr cinfo, size_t count) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  bool appended = true;
  try {
    destination->bytes->insert(destination->bytes->end(), destination->buffer, destination->buffer + count);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);  // outside the handler: it leaves by longjmp
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = sizeof destination->buffer;
}

boolean OutputFull(j_compress_ptr cinfo) {
  Append(cinfo, sizeof VectorDestination::buffer);  // libjpeg calls this only when the buffer is full
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  VectorDestination* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  Append(cinfo, sizeof destination->buffer - destination->manager.free_in_buffer);
}

void UseVector(VectorDestination* destination, std::vector<uint8_t>* bytes) {
  destination->manager = {};
  destination->manager.init_destination = StartOutput;
  destination->manager.empty_output_buffer = OutputFull;
  destination->manager.term_destination = EndOutput;
  destination->bytes = bytes;
}

// One density or ratio number as the 16-bit field holds it.
uint16_t Field(double value) { return static_cast<uint16_t>(std::lround(std::clamp(value, 1.0, 65535.0))); }

// Rows handed to libjpeg at a time: pointers into the picture itself, which
// libjpeg reads as blue, green, red.
constexpr int kRowsPerCall = 16;

}  // namespace

JfifDensity JfifDensityOf(const Resolution& resolution) {
  const double x = resolution.x, y = resolution.y;
  if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return {};
  switch (resolution.unit) {
    case Resolution::Unit::kNone: return {};
    case Resolution::Unit::kAspect: {
      // The ratio in its lowest terms, scaled down only when a term is still
      // too large for 16 bits.
      constexpr double kLargest = 1e15;  // still exact as an integer in a double
      int64_t across = std::llround(std::clamp(x, 1.0, kLargest)), down = std::llround(std::clamp(y, 1.0, kLargest));
      const int64_t common = std::gcd(across, down);
      across /= common, down /= common;
      const double scale = std::min(1.0, 65535.0 / static_cast<double>(std::max(across, down)));
      return {0, Field(static_cast<double>(across) * scale), Field(static_cast<double>(down) * scale)};
    }
    case Resolution::Unit::kPerInch: return {1, Field(x), Field(y)};
    case Resolution::Unit::kPerCentimetre: return {2, Field(x), Field(y)};
    case Resolution::Unit::kPerMetre: return {2, Field(x / 100), Field(y / 100)};
  }
  return {};
}

namespace {

// The encoder's choices: quality, sampling, progression and the JFIF
// header's density. Only plain settings, so that libjpeg's error exit may
// leave from here.
void ChooseCompression(jpeg_compress_struct* c, const EncodeOptions& options, const JfifDensity& density) {
  jpeg_set_defaults(c);
  // Quantisation tables of 8-bit entries even at the lowest qualities, so
  // that every decoder reads the file (a baseline frame).
  jpeg_set_quality(c, std::clamp(options.jpegQuality, 1, 100), TRUE);
  c->dct_method = JDCT_ISLOW;
  c->optimize_coding = TRUE;
  const int lumaAcross = options.jpegSubsampling == ChromaSubsampling::k444 ? 1 : 2;
  const int lumaDown = options.jpegSubsampling == ChromaSubsampling::k420 ? 2 : 1;
  c->comp_info[0].h_samp_factor = lumaAcross;
  c->comp_info[0].v_samp_factor = lumaDown;
  for (int component = 1; component < c->num_components; ++component) {
    c->comp_info[component].h_samp_factor = 1;
    c->comp_info[component].v_samp_factor = 1;
  }
  if (options.jpegProgressive) jpeg_simple_progression(c);
  c->write_JFIF_header = TRUE;
  c->density_unit = density.units;
  c->X_density = density.x;
  c->Y_density = density.y;
}

// Every row, BGR as the host holds them, reporting the progress.
void WriteRows(jpeg_compress_struct* c, const Image& image, const StageProgress& progress) {
  const size_t stride = static_cast<size_t>(image.width) * 3;
  uint8_t* const pixels = const_cast<uint8_t*>(image.bgr.data());  // libjpeg only reads the rows
  JSAMPROW rows[kRowsPerCall];
  while (c->next_scanline < c->image_height) {
    const JDIMENSION top = c->next_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, c->image_height - top);
    for (JDIMENSION row = 0; row < count; ++row) rows[row] = pixels + (top + row) * stride;
    jpeg_write_scanlines(c, rows, count);
    progress(static_cast<uint64_t>(c->next_scanline) * c->image_width,
             static_cast<uint64_t>(c->image_height) * c->image_width);
  }
}

}  // namespace


namespace {

// The picture in one piece, as libjpeg encodes it: optimised tables from a
// first pass over its coefficients, progressive when asked.
bool WriteWhole(const Image& image, const EncodeOptions& options, const JfifDensity& density,
                const std::vector<JpegSegmentData>& segments, const StageProgress& progress, std::vector<uint8_t>* bytes,
                std::string* why) {
  JpegErrors errors;
  VectorDestination destination;
  UseVector(&destination, bytes);
  jpeg_compress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_compress(&cinfo);
    bytes->clear();
    bytes->shrink_to_fit();
    *why = "cannot encode the pixels as JPEG: " + JpegErrorText(errors);
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &destination.manager;
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  ChooseCompression(&cinfo, options, density);

  jpeg_start_compress(&cinfo, TRUE);
  for (const JpegSegmentData& segment : segments) {
    jpeg_write_marker(&cinfo, segment.marker, segment.data.data(), static_cast<unsigned int>(segment.data.size()));
  }
  WriteRows(&cinfo, image, progress);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---- The picture in strips ----
//
// The strips are whole MCU rows (the last may be shorter), so that each
// strip, encoded as a picture of its own rows, has exactly the coefficients
// the whole picture would have there: colour conversion, downsampling and
// the DCT never reach across an MCU row, and only the picture's last row is
// padded. A first pass over each strip takes its quantised blocks from
// libjpeg and counts the Huffman symbols they will need, keeping nothing
// else; the counts of all strips make one set of tables; a second pass
// encodes each strip again from its rows, with those tables. The DCT runs
// twice, which on every processor costs less than the picture's
// coefficients would take to hold (2 bytes a sample, 6 a pixel at 4:4:4).
// Each strip's data then ends a restart interval: the file's DRI is one
// strip's MCUs, and RSTn markers join the strips, which resets the DC
// predictions exactly where each strip's own encoding started them at zero.
// The encoded strips are appended to the file in their order as they come,
// in room reserved from the counts and the tables, so that besides the file
// only the strips at work or waiting for their turn are held. Both passes
// run on several threads at once.

constexpr int kComponents = 3;  // Y, Cb, Cr
constexpr int kTables = 2;      // luma and chroma, as jpeg_set_defaults assigns them
constexpr int kSymbols = 256;

// The zig-zag order of a block's coefficients, as natural (row-major)
// indices.
constexpr uint8_t kZigzag[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct SymbolCounts {
  uint32_t dc[kTables][kSymbols] = {};
  uint32_t ac[kTables][kSymbols] = {};
};

// What only the first strip's file carries, as the whole file's header.
struct FileHeader {
  JfifDensity density;
  const std::vector<JpegSegmentData>* segments;
  unsigned int restartInterval;
};

struct Strip {
  uint32_t firstRow = 0, rows = 0;
  SymbolCounts counts;           // the first pass's
  size_t expected = 0;           // the room its file should take, from the counts and the tables
  std::vector<uint8_t> encoded;  // the second pass's file of the strip, until it is appended
};

int BitLength(int value) {
  const unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// The symbols of one block as a baseline Huffman encoder codes it (the DC
// difference's size; each non-zero AC coefficient's run of zeros before it
// and its size, a ZRL for every 16 zeros of a longer run, an EOB when zeros
// end the block).
void CountBlock(const JCOEF* block, int* lastDc, uint32_t* dc, uint32_t* ac) {
  ++dc[BitLength(block[0] - *lastDc)];
  *lastDc = block[0];
  uint64_t nonZero = 0;
  for (int k = 1; k < DCTSIZE2; ++k) nonZero |= static_cast<uint64_t>(block[kZigzag[k]] != 0) << k;
  int previous = 0;
  while (nonZero) {
    const int k = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    int run = k - previous - 1;
    for (; run > 15; run -= 16) ++ac[0xF0];
    ++ac[(run << 4) + BitLength(block[kZigzag[k]])];
    previous = k;
  }
  if (previous < DCTSIZE2 - 1) ++ac[0x00];
}

// The first pass's stand-in for libjpeg's entropy encoder: each MCU's
// blocks counted, those libjpeg adds past the picture's edges too (the
// second pass codes the same ones).
struct BlockCounter {
  jpeg_entropy_encoder methods;  // first, so that the compressor's pointer to it points to this
  SymbolCounts* counts;
  int lastDc[kComponents];
};

void CountNothing(j_compress_ptr, boolean) {}
void FinishNothing(j_compress_ptr) {}

boolean CountMcu(j_compress_ptr cinfo, JBLOCKROW* mcu) {
  BlockCounter* counter = reinterpret_cast<BlockCounter*>(cinfo->entropy);
  int n = 0;  // the MCU's blocks come component by component, as the scan lists them
  for (int k = 0; k < cinfo->comps_in_scan; ++k) {
    const jpeg_component_info* component = cinfo->cur_comp_info[k];
    uint32_t* dc = counter->counts->dc[component->dc_tbl_no];
    uint32_t* ac = counter->counts->ac[component->ac_tbl_no];
    for (int b = 0; b < component->MCU_blocks; ++b, ++n) CountBlock(mcu[n][0], &counter->lastDc[k], dc, ac);
  }
  return TRUE;
}

// The first pass's output, the headers of a file nobody reads.
struct DiscardDestination {
  jpeg_destination_mgr manager;  // first, as in VectorDestination
  JOCTET buffer[512];
};

void DiscardFrom(j_compress_ptr cinfo) {
  DiscardDestination* destination = reinterpret_cast<DiscardDestination*>(cinfo->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = sizeof destination->buffer;
}
boolean DiscardFull(j_compress_ptr cinfo) {
  DiscardFrom(cinfo);
  return TRUE;
}
void DiscardEnd(j_compress_ptr) {}

const std::string kNoMemory = "cannot encode the pixels as JPEG: there is not enough memory";

// A compressor for `rows` rows of the picture with the choices of `options`
// and single-pass Huffman coding. Within the caller's setjmp.
void SetUpStrip(jpeg_compress_struct* cinfo, const Image& image, uint32_t rows, const EncodeOptions& options,
                const JfifDensity& density) {
  jpeg_create_compress(cinfo);
  cinfo->image_width = static_cast<JDIMENSION>(image.width);
  cinfo->image_height = rows;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  ChooseCompression(cinfo, options, density);
  cinfo->optimize_coding = FALSE;
}

// The strip's rows, pointers into the picture itself.
std::vector<JSAMPROW> RowsOf(const Image& image, const Strip& strip) {
  std::vector<JSAMPROW> rows(strip.rows);
  for (uint32_t r = 0; r < strip.rows; ++r) {
    rows[r] = const_cast<uint8_t*>(image.Row(static_cast<int32_t>(strip.firstRow + r)));  // libjpeg only reads them
  }
  return rows;
}

// First pass: the strip's rows through libjpeg's colour conversion,
// downsampling, DCT and quantisation, and the symbols of its blocks
// counted.
bool CountStrip(const Image& image, const EncodeOptions& options, Strip* strip, std::string* why) {
  std::vector<JSAMPROW> rows = RowsOf(image, *strip);
  DiscardDestination discard;
  discard.manager.init_destination = DiscardFrom;
  discard.manager.empty_output_buffer = DiscardFull;
  discard.manager.term_destination = DiscardEnd;
  BlockCounter counter = {{CountNothing, CountMcu, FinishNothing}, &strip->counts, {}};
  JpegErrors errors;
  jpeg_compress_struct cinfo = {};
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_compress(&cinfo);
    *why = "cannot encode the pixels as JPEG: " + JpegErrorText(errors);
    return false;
  }
  SetUpStrip(&cinfo, image, strip->rows, options, {});
  cinfo.dest = &discard.manager;
  cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  cinfo.entropy = &counter.methods;  // set up by jpeg_start_compress, called only from here on
  jpeg_write_scanlines(&cinfo, rows.data(), strip->rows);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The Huffman tables of the whole picture, and the length of each
// symbol's code in them.
struct Tables {
  JHUFF_TBL dc[kTables], ac[kTables];
  uint8_t dcLength[kTables][kSymbols], acLength[kTables][kSymbols];
};

// One table from the counts of every strip, scaled down where their sum
// would be too large for libjpeg's counters (a symbol that occurs keeps a
// count).
void MakeTable(j_compress_ptr cinfo, const uint64_t* counts, JHUFF_TBL* table, uint8_t* lengths) {
  uint64_t total = 0;
  for (int s = 0; s < kSymbols; ++s) total += counts[s];
  constexpr uint64_t kLargest = uint64_t{1} << 30;
  const uint64_t divisor = total > kLargest ? (total + kLargest - 1) / kLargest : 1;
  long frequencies[kSymbols + 1] = {};
  for (int s = 0; s < kSymbols; ++s) frequencies[s] = static_cast<long>((counts[s] + divisor - 1) / divisor);
  memset(table, 0, sizeof *table);
  jpeg_gen_optimal_table(cinfo, table, frequencies);
  memset(lengths, 0, kSymbols);
  for (int length = 1, k = 0; length <= 16; ++length) {
    for (int i = 0; i < table->bits[length]; ++i) lengths[table->huffval[k++]] = static_cast<uint8_t>(length);
  }
}

bool MakeTables(const std::vector<Strip>& strips, Tables* tables, std::string* why) {
  std::vector<uint64_t> sums(2 * kTables * kSymbols, 0);
  for (const Strip& strip : strips) {
    for (int t = 0; t < kTables; ++t) {
      for (int s = 0; s < kSymbols; ++s) {
        sums[(2 * t) * kSymbols + s] += strip.counts.dc[t][s];
        sums[(2 * t + 1) * kSymbols + s] += strip.counts.ac[t][s];
      }
    }
  }
  JpegErrors errors;
  jpeg_compress_struct cinfo;
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_compress(&cinfo);
    *why = "cannot encode the pixels as JPEG: " + JpegErrorText(errors);
    return false;
  }
  jpeg_create_compress(&cinfo);
  for (int t = 0; t < kTables; ++t) {
    MakeTable(&cinfo, &sums[(2 * t) * kSymbols], &tables->dc[t], tables->dcLength[t]);
    MakeTable(&cinfo, &sums[(2 * t + 1) * kSymbols], &tables->ac[t], tables->acLength[t]);
  }
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The bytes a strip's entropy-coded data takes with `tables`, before the
// stuffed zero after each 0xFF: every symbol's code and the bits of the
// value after it (a DC symbol's is its size; an AC symbol's, its low
// nibble), padded to a byte.
uint64_t CodedBytes(const SymbolCounts& counts, const Tables& tables) {
  uint64_t bits = 0;
  for (int t = 0; t < kTables; ++t) {
    for (int s = 0; s < kSymbols; ++s) {
      bits += static_cast<uint64_t>(counts.dc[t][s]) * (tables.dcLength[t][s] + s);
      bits += static_cast<uint64_t>(counts.ac[t][s]) * (tables.acLength[t][s] + (s & 15));
    }
  }
  return (bits + 7) / 8;
}

// The room a strip's file should take: its coded bytes, a 64th more for the
// stuffed zeros (one after each 0xFF: a 256th of well-coded data), and its
// segments (the first strip's: the JFIF segment, the metadata and the
// tables; the others' only SOI, SOF, SOS and EOI).
size_t ExpectedSize(const Strip& strip, const Tables& tables, const FileHeader* header) {
  const uint64_t coded = CodedBytes(strip.counts, tables);
  uint64_t segments = 256;
  if (header) {
    segments += 2048;
    for (const JpegSegmentData& segment : *header->segments) segments += 4 + segment.data.size();
  }
  return static_cast<size_t>(coded + coded / 64 + segments);
}

void PutTable(const JHUFF_TBL& table, JHUFF_TBL* into) {
  memcpy(into->bits, table.bits, sizeof table.bits);
  memcpy(into->huffval, table.huffval, sizeof table.huffval);
}

// Second pass: the strip's rows encoded again, with the picture's tables,
// into a file of their own; the first strip's with the whole file's header
// (the JFIF segment, the metadata, the tables, the restart interval), the
// others with none of those.
bool EncodeStrip(const Image& image, const EncodeOptions& options, const Tables& tables, const FileHeader* header,
                 Strip* strip, std::string* why) {
  std::vector<JSAMPROW> rows = RowsOf(image, *strip);
  strip->encoded.reserve(strip->expected);
  VectorDestination destination;
  UseVector(&destination, &strip->encoded);
  JpegErrors errors;
  jpeg_compress_struct cinfo = {};
  cinfo.err = UseJpegErrors(&errors);
  if (setjmp(errors.exit)) {
    jpeg_destroy_compress(&cinfo);
    *why = "cannot encode the pixels as JPEG: " + JpegErrorText(errors);
    return false;
  }
  SetUpStrip(&cinfo, image, strip->rows, options, header ? header->density : JfifDensity{});
  cinfo.write_JFIF_header = header != nullptr;
  cinfo.restart_interval = header ? header->restartInterval : 0;
  cinfo.dest = &destination.manager;
  for (int t = 0; t < kTables; ++t) {
    PutTable(tables.dc[t], cinfo.dc_huff_tbl_ptrs[t]);
    PutTable(tables.ac[t], cinfo.ac_huff_tbl_ptrs[t]);
  }
  if (!header) jpeg_suppress_tables(&cinfo, TRUE);  // the first strip's file has them
  jpeg_start_compress(&cinfo, header != nullptr);
  if (header) {
    for (const JpegSegmentData& segment : *header->segments) {
      jpeg_write_marker(&cinfo, segment.marker, segment.data.data(), static_cast<unsigned int>(segment.data.size()));
    }
  }
  jpeg_write_scanlines(&cinfo, rows.data(), strip->rows);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Where the entropy-coded data of a file libjpeg wrote starts (after its
// SOS segment), and where its frame header holds the height; false unless
// the file is SOI, segments, SOS, data and EOI.
bool FindScanData(const std::vector<uint8_t>& file, size_t* data, size_t* heightAt) {
  *heightAt = 0;
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  JpegSegments segments(file.data(), file.size(), false);
  for (JpegSegment segment; segments.Next(&segment);) {
    const size_t body = static_cast<size_t>(segment.body - file.data());
    if (segment.marker == 0xC0 && segment.length >= 6) *heightAt = body + 1;  // after the sample precision
    if (segment.marker == 0xDA) {
      *data = body + segment.length;
      return *data + 2 <= file.size() && file[file.size() - 2] == 0xFF && file[file.size() - 1] == 0xD9;
    }
  }
  return false;
}

// Strip `i`'s file appended to the picture's and let go: the first strip's
// up to its EOI, with the whole picture's height; each other strip's data
// after a restart marker. Room is made a little beyond what is needed when
// the reserved room runs out, so that the file is seldom moved.
bool AppendStrip(size_t i, uint32_t height, Strip* strip, std::vector<uint8_t>* bytes, std::string* why) {
  std::vector<uint8_t>& encoded = strip->encoded;
  size_t start, heightAt;
  if (!FindScanData(encoded, &start, &heightAt) || (i == 0 && heightAt == 0)) {
    *why = "cannot encode the pixels as JPEG: libjpeg wrote a strip in an unexpected form";
    return false;
  }
  if (i == 0) {
    start = 0;
    encoded[heightAt] = static_cast<uint8_t>(height >> 8);
    encoded[heightAt + 1] = static_cast<uint8_t>(height);
  }
  // Without its EOI, with a restart marker before it, and room kept for the
  // file's EOI.
  const size_t adding = 2 + (encoded.size() - 2 - start) + 2;
  if (bytes->capacity() - bytes->size() < adding) {
    bytes->reserve(std::max(bytes->size() + adding, bytes->capacity() + bytes->capacity() / 8));
  }
  if (i) bytes->insert(bytes->end(), {0xFF, static_cast<uint8_t>(0xD0 + (i - 1) % 8)});
  bytes->insert(bytes->end(), encoded.begin() + static_cast<ptrdiff_t>(start), encoded.end() - 2);
  std::vector<uint8_t>().swap(encoded);
  return true;
}

int McuWidth(ChromaSubsampling subsampling) { return subsampling == ChromaSubsampling::k444 ? 8 : 16; }
int McuHeight(ChromaSubsampling subsampling) { return subsampling == ChromaSubsampling::k420 ? 16 : 8; }

uint64_t McusAcross(int32_t width, ChromaSubsampling subsampling) {
  const uint64_t mcuWidth = static_cast<uint64_t>(McuWidth(subsampling));
  return (static_cast<uint64_t>(std::max(width, 1)) + mcuWidth - 1) / mcuWidth;
}

// The most MCU rows a strip may have: a restart interval holds at most
// 65535 MCUs (at least one row: a JPEG is at most 8188 MCUs across).
uint32_t MostMcuRows(int32_t width, ChromaSubsampling subsampling) {
  return static_cast<uint32_t>(std::max<uint64_t>(1, kJpegMostRestartMcus / McusAcross(width, subsampling)));
}

// Strips encoded in the second pass ahead of the next one to be appended,
// per thread: room for a slow strip, never the picture.
constexpr size_t kStripsAheadPerThread = 2;

bool WriteInStrips(const Image& image, const EncodeOptions& options, uint32_t mcuRows, const JfifDensity& density,
                   const std::vector<JpegSegmentData>& segments, const StageProgress& progress,
                   std::vector<uint8_t>* bytes, std::string* why) {
  const uint32_t mcusAcross = static_cast<uint32_t>(McusAcross(image.width, options.jpegSubsampling));
  const uint32_t stripRows = mcuRows * static_cast<uint32_t>(McuHeight(options.jpegSubsampling));
  const uint32_t height = static_cast<uint32_t>(image.height);
  std::vector<Strip> strips((height + stripRows - 1) / stripRows);
  for (size_t i = 0; i < strips.size(); ++i) {
    strips[i].firstRow = static_cast<uint32_t>(i) * stripRows;
    strips[i].rows = std::min(stripRows, height - strips[i].firstRow);
  }
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, strips.size()));
  std::atomic<uint64_t> done{0};
  const uint64_t width = static_cast<uint64_t>(image.width), total = 2 * static_cast<uint64_t>(height);

  const FileHeader header = {density, &segments, mcuRows * mcusAcross};
  StripPlan plan;
  plan.parts = strips.size();
  plan.threads = threads;
  plan.beside = [&] { progress(done * width, total * width); };
  plan.work = [&](size_t i, unsigned, std::string* reason) {
    if (!CountStrip(image, options, &strips[i], reason)) return false;
    done += strips[i].rows;
    return true;
  };
  if (!RunStrips(plan, why)) return false;
  Tables tables;
  if (!MakeTables(strips, &tables, why)) return false;
  size_t expected = 2;
  for (size_t i = 0; i < strips.size(); ++i) {
    strips[i].expected = ExpectedSize(strips[i], tables, i == 0 ? &header : nullptr);
    expected += strips[i].expected;
  }
  bytes->clear();
  bytes->reserve(expected);  // its pages are touched only as the strips arrive
  plan.work = [&](size_t i, unsigned, std::string* reason) {
    if (!EncodeStrip(image, options, tables, i == 0 ? &header : nullptr, &strips[i], reason)) return false;
    done += strips[i].rows;
    return true;
  };
  plan.finish = [&](size_t i, std::string* reason) { return AppendStrip(i, height, &strips[i], bytes, reason); };
  plan.window = kStripsAheadPerThread * threads;
  if (!RunStrips(plan, why)) return false;
  bytes->insert(bytes->end(), {0xFF, 0xD9});  // in the room the last strip kept
  return true;
}

}  // namespace

uint32_t JpegStripMcuRows(int32_t width, ChromaSubsampling subsampling) {
  const uint64_t mcuPixels = static_cast<uint64_t>(McuWidth(subsampling)) * McuHeight(subsampling);
  const uint64_t byPixels = kJpegStripPixels / (McusAcross(width, subsampling) * mcuPixels);
  return static_cast<uint32_t>(std::clamp<uint64_t>(byPixels, 1, MostMcuRows(width, subsampling)));
}

bool WriteJpeg(const Image& image, const EncodeOptions& options, const Resolution& resolution,
               const std::vector<JpegSegmentData>& segments, const StageProgress& progress, std::vector<uint8_t>* bytes,
               std::string* why, uint32_t mcuRowsPerStrip) {
  bytes->clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.bgr.size() != 3 * image.Pixels()) {
    *why = "the image has no pixels";
    return false;
  }
  if (image.width > kJpegMaxSide || image.height > kJpegMaxSide) {
    *why = SideLimitText("JPEG", kJpegMaxSide, image.width, image.height);
    return false;
  }
  const JfifDensity density = JfifDensityOf(resolution);
  const ChromaSubsampling subsampling = options.jpegSubsampling;
  const uint32_t asked = mcuRowsPerStrip ? mcuRowsPerStrip : JpegStripMcuRows(image.width, subsampling);
  if (options.jpegProgressive || static_cast<uint64_t>(asked) * McuHeight(subsampling) >= static_cast<uint64_t>(image.height)) {
    return WriteWhole(image, options, density, segments, progress, bytes, why);
  }
  const uint32_t mcuRows = std::min(asked, MostMcuRows(image.width, subsampling));
  bool written = false;
  try {
    written = WriteInStrips(image, options, mcuRows, density, segments, progress, bytes, why);
  } catch (const std::bad_alloc&) {  // the strips' list, the file's room
    *why = kNoMemory;
  }
  if (written) return true;
  bytes->clear();
  bytes->shrink_to_fit();
  return false;
}

bool WriteJpegFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string* why) {
  const Metadata* metadata = request.metadata;
  return WriteJpeg(request.image, request.options, request.resolution,
                   metadata ? JpegMetadataSegments(*metadata) : std::vector<JpegSegmentData>{}, request.progress, bytes,
                   why);
}
