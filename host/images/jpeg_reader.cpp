#include "host/images/jpeg_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "host/images/jpeg_check.h"
#include "host/images/jpeg_errors.h"
#include "host/images/jpeg_parallel.h"

#include <jerror.h>

namespace {

// Rows asked of libjpeg at a time: pointers into the picture itself, which
// libjpeg fills as blue, green, red (it gives at most one row group a call).
constexpr JDIMENSION kRowsPerCall = 16;

// Of a file whose scans are all read before its first row comes out
// (progressive, or components in scans of their own), the share of the
// progress line that reading them takes, in hundredths; the rows take the
// rest.
constexpr uint64_t kScansShare = 60;

// The pass's state beside libjpeg's: what its warnings and its progress
// monitor found, and what the progress line needs.
struct Reading {
  JpegErrors errors;  // first, so that libjpeg's pointer to its error manager points to this
  jpeg_progress_mgr progress = {};
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint64_t pixels = 0;
  const StageProgress* told = nullptr;  // who hears how far the pass has got
  bool scansFirst = false;     // every scan is read before the first row
  bool tooManyScans = false;   // the monitor saw a scan past kMaxJpegScans
  Soundness verdict = Soundness::kWhole;  // what a warning said of the data
};

Reading* ReadingOf(j_common_ptr cinfo) { return reinterpret_cast<Reading*>(cinfo->err); }

// The warnings that mean the data does not cover the picture end the pass
// at once; the others (extraneous bytes and the like) leave it whole.
void WatchWarnings(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  Reading* reading = ReadingOf(cinfo);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:     // the data ran out
    case JWRN_HIT_MARKER:   // a scan's data ended before its last block
      reading->verdict = Soundness::kTruncated;
      break;
    case JWRN_MUST_RESYNC:  // another marker where a restart marker belongs: the end of the file is a cut
      reading->verdict = cinfo->err->msg_parm.i[0] == 0xD9 ? Soundness::kTruncated : Soundness::kCorrupt;
      break;
    default: return;
  }
  std::longjmp(reading->errors.exit, 1);
}

// Called by libjpeg while it reads the scans and for every call for rows:
// stops past kMaxJpegScans (the segment walk has counted them already; this
// holds where libjpeg finds more than the walk did), and moves the progress
// line while the scans of a progressive file are read.
void MonitorProgress(j_common_ptr cinfo) {
  Reading* reading = ReadingOf(cinfo);
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > static_cast<int>(kMaxJpegScans)) {
    reading->tooManyScans = true;
    std::longjmp(reading->errors.exit, 1);
  }
  if (reading->scansFirst && d->output_scanline == 0 && d->src != nullptr) {
    // Where the memory source is in the file (past its end only in the two
    // bytes of end-of-image marker it makes up when the data runs out).
    const uintptr_t at = reinterpret_cast<uintptr_t>(d->src->next_input_byte);
    const uintptr_t start = reinterpret_cast<uintptr_t>(reading->data);
    const uint64_t read = at >= start && at - start <= reading->size ? at - start : reading->size;
    (*reading->told)(reading->pixels * kScansShare / 100 * read / std::max<uint64_t>(reading->size, 1),
                     reading->pixels);
  }
}

std::string TooManyScans(const std::string& count) {
  return "it has " + count + " scans, more than the " + std::to_string(kMaxJpegScans) +
         " qrlhost reads (a progressive JPEG has about ten)";
}

// Why the pass stopped, in words.
std::string FailureText(const Reading& reading, uint32_t width, uint32_t height) {
  if (reading.tooManyScans) return TooManyScans("more than " + std::to_string(kMaxJpegScans));
  if (reading.verdict == Soundness::kTruncated) return "the file is truncated";
  if (reading.verdict == Soundness::kCorrupt) return "the file is corrupt (a restart marker is out of turn)";
  if (reading.errors.code == JERR_OUT_OF_MEMORY) {
    return "there is not enough memory for its " + SizeText(width, height) + " pixels";
  }
  return "the file is corrupt or uses a variant qrlhost cannot decode (" + JpegErrorText(reading.errors) + ")";
}

// The file's frame count and resolution, once its picture is read.
bool TakeFileStatements(DecodedImage* decoded) {
  decoded->frames = std::max<uint32_t>(1, decoded->container.frames);
  decoded->resolution = decoded->container.resolution;
  return true;
}

uint8_t InkTimesBlack(uint32_t ink, uint32_t black) {
  const uint32_t product = ink * black + 128;  // rounded division by 255, exact for 0..255²
  return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

// Every row into the picture, CMYK through a band of libjpeg's own, with
// the progress line.
void ReadRows(jpeg_decompress_struct* cinfo, Reading* reading, bool cmyk, Image* image) {
  const JDIMENSION width = cinfo->output_width, height = cinfo->output_height;
  JSAMPARRAY band = nullptr;
  if (cmyk) band = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 4 * width, kRowsPerCall);
  const uint64_t start = reading->scansFirst ? reading->pixels * kScansShare / 100 : 0;
  JSAMPROW rows[kRowsPerCall];
  while (cinfo->output_scanline < height) {
    const JDIMENSION top = cinfo->output_scanline;
    const JDIMENSION count = std::min(kRowsPerCall, height - top);
    for (JDIMENSION row = 0; row < count; ++row) {
      rows[row] = cmyk ? band[row] : image->Row(static_cast<int32_t>(top + row));
    }
    const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, count);
    if (got == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);  // only a suspending source gives none; never the memory source
    for (JDIMENSION row = 0; cmyk && row < got; ++row) {
      CmykRowToBgr(band[row], width, image->Row(static_cast<int32_t>(top + row)));
    }
    (*reading->told)(start + (reading->pixels - start) * cinfo->output_scanline / height, reading->pixels);
  }
}

// What the segment walk finds before anything is decoded: data too short
// for the frame, too many scans or too much work in them, or scans that
// leave coefficients undelivered.
bool ScansCanBeRead(const JpegDataAccount& account, std::string* why) {
  if (JpegDataTooShort(account)) {
    *why = "the file is truncated";
    return false;
  }
  if (account.scans > kMaxJpegScans) {
    *why = TooManyScans(std::to_string(account.scans));
    return false;
  }
  if (JpegScanWorkTooLarge(account)) {
    *why = "its " + std::to_string(account.scans) + " scans read its picture " +
           std::to_string(account.scanBlocks / std::max<uint64_t>(account.frameBlocks, 1)) +
           " times over, more than the " + std::to_string(kMaxJpegScanPasses) +
           " qrlhost reads of a large picture (a progressive JPEG reads it about six times)";
    return false;
  }
  if (account.scansMissing) {
    *why = "the file is truncated (its last scans are missing)";
    return false;
  }
  return true;
}

}  // namespace

void CmykRowToBgr(const uint8_t* cmyk, uint32_t width, uint8_t* bgr) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    bgr[0] = InkTimesBlack(cmyk[2], cmyk[3]);
    bgr[1] = InkTimesBlack(cmyk[1], cmyk[3]);
    bgr[2] = InkTimesBlack(cmyk[0], cmyk[3]);
  }
}

bool ReadJpeg(const ReadRequest& request, DecodedImage* decoded, std::string* why) {
  const uint8_t* const data = request.data;
  const size_t size = request.size;
  decoded->image = Image();
  if (!ScansCanBeRead(AccountJpegData(data, size), why)) return false;
  if (size > ULONG_MAX) {
    *why = "the file is larger than 4 GB";
    return false;
  }
  if (ReadJpegInPieces(data, size, request.maxPixels, JpegPieceOptions(), request.progress, &decoded->image)) {
    return TakeFileStatements(decoded);
  }
  Reading reading;
  reading.data = data;
  reading.size = size;
  reading.told = &request.progress;
  reading.progress.progress_monitor = MonitorProgress;
  jpeg_decompress_struct cinfo;
  cinfo.err = UseJpegErrors(&reading.errors);
  reading.errors.manager.emit_message = WatchWarnings;
  if (setjmp(reading.errors.exit)) {
    *why = FailureText(reading, cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    decoded->image = Image();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &reading.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const uint32_t width = cinfo.image_width, height = cinfo.image_height;
  if (!CheckDecodedSize(width, height, request.maxPixels, why)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  reading.pixels = static_cast<uint64_t>(width) * height;
  reading.scansFirst = jpeg_has_multiple_scans(&cinfo);
  request.progress(0, reading.pixels);
  // The picture after libjpeg has set up (a colour space it cannot convert
  // is refused there) and, for a progressive file, read every scan.
  jpeg_start_decompress(&cinfo);
  if (!AllocateDecoded(&decoded->image, width, height, false, why)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  ReadRows(&cinfo, &reading, cmyk, &decoded->image);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return TakeFileStatements(decoded);
}
