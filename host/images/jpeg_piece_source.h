// A libjpeg source that feeds one piece of a file cut at its restart
// markers as a JPEG of its own, without copying the file: the headers with
// the piece's frame height, the piece's restart intervals with their
// restart markers numbered from 0 again, an end-of-image marker.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstdio>

#include <jpeglib.h>

#include "host/images/jpeg_pieces.h"

struct JpegPieceSource {
  jpeg_source_mgr manager;  // first, so that libjpeg's pointer to it points to this
  const uint8_t* data = nullptr;
  const JpegRestartLayout* layout = nullptr;
  JpegPiece piece;
  uint8_t height[2] = {};
  int part = 0;           // of the headers, the intervals, the end
  size_t next = 0;        // the next interval, in the intervals' part
  bool marker = false;    // the restart marker before it comes first
};

// Makes `source` the source of `cinfo` for `piece` of `data`.
void UseJpegPieceSource(j_decompress_ptr cinfo, const uint8_t* data, const JpegRestartLayout& layout,
                        const JpegPiece& piece, JpegPieceSource* source);
