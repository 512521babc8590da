#include "host/images/jpeg_check.h"

#include <algorithm>
#include <climits>

#include "host/images/jpeg_errors.h"

#include <jerror.h>

namespace {

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The end of the entropy-coded data that starts at `at`: the first marker
// that is neither a stuffed 0xFF nor a restart marker, or `size`.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t at) {
  while (at + 1 < size) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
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

// libjpeg's errors, and the warnings that mean the data does not cover the
// picture: those end the pass at once.
struct CheckErrors {
  JpegErrors errors;  // first, so that libjpeg's pointer to it points to this
  Soundness verdict = Soundness::kWhole;
};

void WatchWarnings(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  CheckErrors* check = reinterpret_cast<CheckErrors*>(cinfo->err);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:     // the data ran out
    case JWRN_HIT_MARKER:   // a scan's data ended before its last block
      check->verdict = Soundness::kTruncated;
      break;
    case JWRN_MUST_RESYNC:  // another marker where a restart marker belongs: the end of the file is a cut
      check->verdict = cinfo->err->msg_parm.i[0] == 0xD9 ? Soundness::kTruncated : Soundness::kCorrupt;
      break;
    default: return;  // extraneous bytes and the like: the picture is still whole
  }
  std::longjmp(check->errors.exit, 1);
}

// Reads every scan at 1/8 of the size; what libjpeg warned of on the way.
Soundness DecodeAtOneEighth(const uint8_t* data, size_t size) {
  if (size > ULONG_MAX) return Soundness::kWhole;
  CheckErrors check;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&check.errors);
  check.errors.manager.emit_message = WatchWarnings;
  if (setjmp(check.errors.exit)) {
    jpeg_destroy_decompress(&cinfo);
    return check.verdict;  // kWhole after a fatal error: left to the system's decoder
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  jpeg_start_decompress(&cinfo);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components), 1);
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return check.verdict;
}

}  // namespace

bool JpegDataTooShort(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  uint64_t leastBits = 0, dataBytes = 0;
  bool sawFrame = false;
  size_t at = 2;
  while (at < size && data[at] == 0xFF) {
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) break;
    const uint8_t marker = data[at++];
    if (marker == 0xD9) break;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (at + 2 > size) break;
    const size_t length = Be16(data + at);
    if (length < 2 || at + length > size) break;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (sawFrame) return false;  // several frames: hierarchical, not judged
      sawFrame = true;
      leastBits = LeastBitsOfFrame(marker, data + at + 2, length - 2);
    }
    at += length;
    if (marker == 0xDA) {
      const size_t end = EndOfScanData(data, size, at);
      dataBytes += end - at;
      at = end;
    }
  }
  return leastBits > 8 * dataBytes;
}

Soundness CheckJpegData(const uint8_t* data, size_t size, std::string* problem) {
  const Soundness verdict = JpegDataTooShort(data, size) ? Soundness::kTruncated : DecodeAtOneEighth(data, size);
  if (verdict == Soundness::kTruncated) *problem = "the file is truncated";
  if (verdict == Soundness::kCorrupt) *problem = "the file is corrupt (a restart marker is out of turn)";
  return verdict;
}
