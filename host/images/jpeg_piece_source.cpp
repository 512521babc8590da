/*
 * Feeds libjpeg one piece of a JPEG as a run of buffers, most of them pointing straight into the
 * file's bytes. UseJpegPieceSource sets up the source with an empty buffer, so libjpeg's first
 * read calls FillInput. Each call there serves the next stretch and moves `part` on: headers up to
 * the height, the replaced height, the remaining headers, the intervals, the end-of-image marker.
 * The file's data and the layout are held by pointer and must outlive the decoding.
 */
#include "host/images/jpeg_piece_source.h"

#include <jerror.h>

namespace {

constexpr uint8_t kRestartMarkers[16] = {0xFF, 0xD0, 0xFF, 0xD1, 0xFF, 0xD2, 0xFF, 0xD3,
                                         0xFF, 0xD4, 0xFF, 0xD5, 0xFF, 0xD6, 0xFF, 0xD7};
constexpr uint8_t kEndOfImage[2] = {0xFF, 0xD9};

// In the order served; kBeforeHeight is 0, the value `part` starts with.
enum Part { kBeforeHeight, kHeight, kAfterHeight, kIntervals, kEnd, kPastEnd };

JpegPieceSource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegPieceSource*>(cinfo->src); }

void Serve(JpegPieceSource* source, const uint8_t* bytes, size_t count) {
  source->manager.next_input_byte = bytes;
  source->manager.bytes_in_buffer = count;
}

// The next of the piece's intervals or the restart marker before it. Where
// the piece's first interval is the first of its turn of eight, the
// markers are the file's own, and the intervals come in one buffer.
void ServeInterval(JpegPieceSource* source) {
  const JpegRestartLayout& layout = *source->layout;
  const size_t first = source->piece.firstInterval, last = first + source->piece.intervals - 1;
  if (first % 8 == 0) {
    Serve(source, source->data + layout.IntervalStart(first), layout.IntervalEnd(last) - layout.IntervalStart(first));
    source->part = kEnd;
  } else if (source->marker) {
    // With first = 6, interval 6 leaves next = 7, so the marker after it is number 0 (FF D0); the
    // file's own there is FF D6, which a decoder counting from 0 would take as out of turn.
    Serve(source, kRestartMarkers + 2 * ((source->next - first - 1) % 8), 2);
    source->marker = false;
  } else {
    const size_t i = source->next++;
    Serve(source, source->data + layout.IntervalStart(i), layout.IntervalEnd(i) - layout.IntervalStart(i));
    // No marker follows the last interval: the end-of-image marker comes next.
    source->marker = i < last;
    if (i == last) source->part = kEnd;
  }
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  JpegPieceSource* source = SourceOf(cinfo);
  const JpegRestartLayout& layout = *source->layout;
  switch (source->part) {
    case kBeforeHeight:
      Serve(source, source->data, layout.heightAt);
      source->part = kHeight;
      break;
    case kHeight:
      Serve(source, source->height, 2);
      source->part = kAfterHeight;
      break;
    case kAfterHeight:
      // Resumes just past the two height bytes and runs through the scan header.
      Serve(source, source->data + layout.heightAt + 2, layout.scanStart - layout.heightAt - 2);
      source->part = kIntervals;
      source->next = source->piece.firstInterval;
      break;
    case kIntervals:
      ServeInterval(source);
      break;
    case kEnd:
      Serve(source, kEndOfImage, 2);
      source->part = kPastEnd;
      break;
    default:  // as libjpeg's memory source does past the end
      WARNMS(cinfo, JWRN_JPEG_EOF);
      Serve(source, kEndOfImage, 2);
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* manager = cinfo->src;
  // A skip may span several buffers: with 4 bytes left, skipping 10 drops them and takes 6 from
  // the next. Past the end each refill gives two bytes, so the loop still finishes.
  while (count > 0 && static_cast<size_t>(count) > manager->bytes_in_buffer) {
    count -= static_cast<long>(manager->bytes_in_buffer);
    FillInput(cinfo);
  }
  if (count > 0) {
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

}  // namespace

void UseJpegPieceSource(j_decompress_ptr cinfo, const uint8_t* data, const JpegRestartLayout& layout,
                        const JpegPiece& piece, JpegPieceSource* source) {
  *source = JpegPieceSource();
  source->data = data;
  source->layout = &layout;
  source->piece = piece;
  // High byte first, as JPEG stores it: 600 rows become 02 58.
  source->height[0] = static_cast<uint8_t>(piece.frameRows >> 8);
  source->height[1] = static_cast<uint8_t>(piece.frameRows);
  source->manager.init_source = InitSource;
  source->manager.fill_input_buffer = FillInput;
  source->manager.skip_input_data = SkipInput;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = TermSource;
  source->manager.next_input_byte = nullptr;
  source->manager.bytes_in_buffer = 0;
  cinfo->src = &source->manager;
}
