#include "host/images/jpeg_parallel.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/images/decoded_image.h"
#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_piece_source.h"
#include "host/images/jpeg_pieces.h"
#include "host/images/strip_workers.h"

#include <jerror.h>

namespace {

// Rows asked of libjpeg at a time, as the reader in one pass asks them.
constexpr JDIMENSION kRowsPerCall = 16;

// Pieces per thread: enough that a slow one leaves the others work; fewer
// where each piece also decodes the rows above and below it.
constexpr uint32_t kPiecesPerThread = 8;
constexpr uint32_t kPiecesPerThreadWithContext = 4;

struct PieceDecoder {
  JpegErrors errors;  // first, so that libjpeg's pointer to its error manager points to this
  jpeg_decompress_struct cinfo;
  JpegPieceSource source;
};

// Any warning ends the piece: the file is then read in one pass, which
// judges it.
void EndAtWarning(j_common_ptr cinfo, int level) {
  if (level < 0) std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->exit, 1);
}

// The piece's rows into the picture; the frame's rows above them (decoded
// for the upsampling) into `band`, and those below are never asked for.
void ReadPieceRows(jpeg_decompress_struct* cinfo, const JpegPiece& piece, Image* image, uint8_t* band) {
  const JDIMENSION above = piece.firstRow - piece.frameRow, end = above + piece.rows;
  const size_t stride = 3 * static_cast<size_t>(image->width);
  JSAMPROW rows[kRowsPerCall];
  while (cinfo->output_scanline < end) {
    const JDIMENSION top = cinfo->output_scanline, count = std::min(kRowsPerCall, end - top);
    for (JDIMENSION row = 0; row < count; ++row) {
      const JDIMENSION at = top + row;
      rows[row] = at < above ? band + row * stride : image->Row(static_cast<int32_t>(piece.frameRow + at));
    }
    if (jpeg_read_scanlines(cinfo, rows, count) == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  }
}

bool DecodePiece(const uint8_t* data, const JpegRestartLayout& layout, const JpegPiece& piece, Image* image,
                 uint8_t* band) {
  PieceDecoder decoder;
  jpeg_decompress_struct* cinfo = &decoder.cinfo;
  cinfo->err = UseJpegErrors(&decoder.errors);
  decoder.errors.manager.emit_message = EndAtWarning;
  if (setjmp(decoder.errors.exit)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  UseJpegPieceSource(cinfo, data, layout, piece, &decoder.source);
  jpeg_read_header(cinfo, TRUE);
  const bool expected = cinfo->image_width == layout.width && cinfo->image_height == piece.frameRows &&
                        !cinfo->progressive_mode && !cinfo->arith_code &&
                        (cinfo->jpeg_color_space == JCS_GRAYSCALE || cinfo->jpeg_color_space == JCS_YCbCr ||
                         cinfo->jpeg_color_space == JCS_RGB);
  if (expected) {
    cinfo->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(cinfo);
    ReadPieceRows(cinfo, piece, image, band);
  }
  jpeg_destroy_decompress(cinfo);
  return expected;
}

// Every piece on up to `threads` threads (RunStrips: the calling thread one
// of them, which moves the progress line), each thread with a band of its
// own. False when any piece fails; throws std::bad_alloc for a band.
bool DecodeEveryPiece(const uint8_t* data, const JpegRestartLayout& layout, const std::vector<JpegPiece>& pieces,
                      unsigned threads, const StageProgress& progress, Image* image) {
  std::vector<std::vector<uint8_t>> bands(threads);
  std::atomic<uint64_t> rowsDone{0};
  const uint64_t width = layout.width, total = width * layout.height;
  StripPlan plan;
  plan.parts = pieces.size();
  plan.threads = threads;
  plan.work = [&](size_t part, unsigned thread, std::string*) {
    std::vector<uint8_t>& band = bands[thread];
    if (band.empty()) band.resize(kRowsPerCall * 3 * static_cast<size_t>(layout.width));
    if (!DecodePiece(data, layout, pieces[part], image, band.data())) return false;
    rowsDone += pieces[part].rows;
    return true;
  };
  plan.beside = [&] { progress(rowsDone * width, total); };
  std::string why;  // a piece's failure has no words: the one pass finds its own
  return RunStrips(plan, &why);
}

// The picture's room, its bytes as they come: the pieces write every one,
// each thread first touching the pages of its own rows (zeros written first
// on the calling thread would cost a third of the decoding).
bool AllocateUnfilled(uint32_t width, uint32_t height, Image* image) {
  try {
    image->bgr.resize(3 * static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image->width = static_cast<int32_t>(width);
  image->height = static_cast<int32_t>(height);
  return true;
}

uint32_t CutsPerPiece(const JpegRestartLayout& layout, unsigned threads) {
  const uint64_t cut = JpegCutRows(layout);
  const uint64_t cuts = (layout.mcuRows + cut - 1) / cut;
  const uint64_t wanted = static_cast<uint64_t>(threads) *
                          (layout.verticalContext ? kPiecesPerThreadWithContext : kPiecesPerThread);
  return static_cast<uint32_t>(std::max<uint64_t>(1, (cuts + wanted - 1) / wanted));
}

}  // namespace

bool ReadJpegInPieces(const uint8_t* data, size_t size, uint64_t maxPixels, const JpegPieceOptions& options,
                      const StageProgress& progress, Image* image) {
  *image = Image();
  const unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  if (threads < 1 || (options.threads == 0 && threads == 1)) return false;
  JpegRestartLayout layout;
  std::vector<JpegPiece> pieces;
  std::string why;
  try {
    if (!FindJpegRestartLayout(data, size, maxPixels, &layout) || JpegCutRows(layout) == 0 ||
        !CheckDecodedSize(layout.width, layout.height, maxPixels, &why)) {
      return false;
    }
    pieces = CutJpegIntoPieces(layout, options.cutsPerPiece ? options.cutsPerPiece : CutsPerPiece(layout, threads));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (pieces.empty() || !AllocateUnfilled(layout.width, layout.height, image)) return false;
  const uint64_t total = static_cast<uint64_t>(layout.width) * layout.height;
  progress(0, total);
  const unsigned helpers = static_cast<unsigned>(std::min<size_t>(threads, pieces.size()));
  bool decoded = false;
  try {
    decoded = DecodeEveryPiece(data, layout, pieces, helpers, progress, image);
  } catch (const std::bad_alloc&) {
    // no room for a band: the one pass, which needs less, may yet read it
  }
  if (!decoded) {
    *image = Image();
    return false;
  }
  progress(total, total);  // the last piece may have ended on a helper thread
  return true;
}
