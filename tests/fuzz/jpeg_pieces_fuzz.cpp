// A JPEG cut at its restart markers and decoded in pieces, against the same
// file decoded by libjpeg in one pass.
//
// Input layout (fields shorter than the input read as zeros):
//   byte 0       threads: 1 + (value mod 4)
//   byte 1       places to cut per piece: 1 + (value mod 8)
//   the rest     the file
// Seeds: make_seeds.py writes small JPEGs with restart markers that cjpeg
// (libjpeg-turbo-progs) makes: every row or every few MCUs, 4:4:4, 4:2:2,
// 4:2:0, grey.
//
// What must hold: the walk and the cutting read only the bytes given (ASan
// sees the buffer's end); the pieces cover the picture's rows once, in
// order, each decoded from a frame that starts where a restart interval
// starts a row and holds the piece's rows; a file decoded in pieces gives
// exactly the pixels of the one pass (which may still warn of bytes it
// skips after a piece's last interval, where the pieces stop: they change
// no pixel), and one the pass reads without a warning is decoded in pieces
// wherever it can be cut.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "host/images/jpeg_parallel.h"
#include "host/images/jpeg_pieces.h"
#include "tests/support/jpeg_one_pass.h"

namespace {

constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

void CheckPieces(const JpegRestartLayout& layout, uint32_t cutsPerPiece) {
  for (size_t i = 0; i < layout.restarts.size(); ++i) {
    FUZZ_CHECK(layout.IntervalStart(i) <= layout.IntervalEnd(i) && layout.IntervalEnd(i) < layout.scanEnd);
  }
  uint32_t next = 0;
  for (const JpegPiece& piece : CutJpegIntoPieces(layout, cutsPerPiece)) {
    FUZZ_CHECK(piece.firstRow == next && piece.rows > 0);
    next += piece.rows;
    FUZZ_CHECK(piece.frameRow <= piece.firstRow && piece.firstRow + piece.rows <= piece.frameRow + piece.frameRows);
    const uint64_t firstMcu = static_cast<uint64_t>(piece.firstInterval) * layout.interval;
    FUZZ_CHECK(firstMcu % layout.mcusAcross == 0 && firstMcu / layout.mcusAcross * layout.mcuHeight == piece.frameRow);
    const uint64_t frameMcus = (piece.frameRows + layout.mcuHeight - 1) / layout.mcuHeight * uint64_t{layout.mcusAcross};
    FUZZ_CHECK(piece.intervals >= 1 && piece.firstInterval + piece.intervals <= layout.Intervals());
    FUZZ_CHECK(piece.intervals * uint64_t{layout.interval} >= frameMcus || piece.firstInterval + piece.intervals == layout.Intervals());
  }
  FUZZ_CHECK(next == 0 || next == layout.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const JpegPieceOptions options = {1u + TakeByte(&in) % 4u, 1u + TakeByte(&in) % 8u};
  // A copy of its own size, so that a read past the end is seen.
  const std::vector<uint8_t> file(RestData(in), RestData(in) + RestSize(in, size));
  JpegRestartLayout layout;
  const bool found = FindJpegRestartLayout(file.data(), file.size(), kMaxPixels, &layout);
  if (found) CheckPieces(layout, options.cutsPerPiece);
  Image pieces, whole;
  const bool cut = ReadJpegInPieces(file.data(), file.size(), kMaxPixels, options, StageProgress(), &pieces);
  FUZZ_CHECK(found || !cut);
  bool warned = false;
  const bool read = jpeg_one_pass::Decode(file.data(), file.size(), kMaxPixels, &whole, &warned);
  if (cut) {
    FUZZ_CHECK(read);
    FUZZ_CHECK(pieces.width == whole.width && pieces.height == whole.height && pieces.bgr == whole.bgr);
  } else {
    FUZZ_CHECK(pieces.bgr.empty());
    FUZZ_CHECK(!(read && !warned && !CutJpegIntoPieces(layout, options.cutsPerPiece).empty()));
  }
  return 0;
}
