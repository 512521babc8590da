// The host's PNG writer: a BGRA picture as an 8-bit RGB or RGBA PNG file.
//
// Each row gets the prediction filter whose output has the least sum of
// absolute values (as signed bytes), the usual heuristic. The rows are cut
// into strips by the picture's size alone; each strip is filtered (its first
// row against the last row of the strip before it) and deflated on its own,
// ended on a byte boundary with a sync flush; the strips joined make one
// zlib stream whose Adler-32 is combined from theirs. So strips can be compressed on
// several threads at once, and the file's bytes are the same for any number
// of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/images/codec_calls.h"
#include "host/images/container_info.h"
#include "host/images/encode_options.h"
#include "host/images/image.h"
#include "host/images/metadata_embed.h"
#include "host/images/stage_progress.h"

// How each strip is deflated. kAdaptive: a probe of the strip's start,
// run-length coded, tells grain (photographs) from the rest; grain gets
// run-length coding or zlib's Z_FILTERED strategy, whichever compresses the
// probe smaller (run-length coding alone at levels 1 to 3), the rest
// (drawings, screenshots, smooth fields) the default strategy. The others
// are zlib's strategies by the same numbers, for measuring.
enum class PngStrategy { kDefault = 0, kFiltered = 1, kHuffmanOnly = 2, kRle = 3, kAdaptive = 4 };

struct PngWriteOptions {
  int level = -1;              // 0..9; -1 for kDefaultPngLevel
  unsigned threads = 1;        // most threads to compress with (0: the processors)
  uint32_t rowsPerStrip = 0;   // 0: chosen from the picture's width (PngStripRows)
  PngStrategy strategy = PngStrategy::kAdaptive;
  // Each strip primed with the 32 KiB of filtered rows before it, as a
  // parallel deflate may be; measured: no smaller on photographs (within
  // 0.01 %), 0.1 % on a screenshot, about 10 % more time. Off unless asked.
  bool primeStrips = false;
  // Hears of the strips as they are compressed, on the calling thread.
  const StageProgress* progress = nullptr;
};

// Rows in each strip of a picture `width` pixels wide with `channels` (3 or
// 4) bytes a pixel: about kPngStripBytes of filtered data, at least one row.
constexpr size_t kPngStripBytes = 512 * 1024;
uint32_t PngStripRows(int32_t width, int channels);

// What the threads' own rows may take in all: each holds seven rows of
// the filter's and a strip (at least one row) with its deflated bytes, so a
// picture of very wide rows (16777216 pixels across: 50 MB a row) is
// written on as many threads as this holds, at least one.
constexpr size_t kPngThreadsMemory = size_t{256} << 20;

// Largest IDAT chunk the writer makes.
constexpr size_t kPngIdatMax = 1 << 20;

// The PNG file of `image`: signature, IHDR, the `chunks` in their order,
// pHYs from `resolution` (nothing for kNone), IDAT chunks, IEND. RGB when
// every alpha is 255, RGBA otherwise. Throws std::bad_alloc when memory runs
// out (on any thread).
std::vector<uint8_t> WritePng(const Image& image, const Resolution& resolution,
                              const std::vector<PngChunkData>& chunks, const PngWriteOptions& options);

// The same as the format table calls it: the metadata as chunks (none when
// null), the level and threads of the request's options.
bool WritePngFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings* findings, std::string* why);

// Pixels per metre for pHYs from a resolution (unit 1), or the aspect's two
// numbers (unit 0); false for kNone or values that do not fit.
bool PngPhysFrom(const Resolution& resolution, uint32_t* x, uint32_t* y, uint8_t* unit);
