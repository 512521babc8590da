// Where a baseline JPEG with restart markers can be cut into pieces that
// decode on their own: the file's restart intervals, found by one walk over
// its segments and its entropy-coded data, and the pieces of whole MCU rows
// made of them. Each piece is decoded as a frame of its own (the file's
// headers with the piece's height, its intervals, an end-of-image marker);
// where the chroma is upsampled across rows, a piece's frame starts and
// ends with real rows of its neighbours, so that the rows it keeps are
// those of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegRestartLayout {
  uint32_t width = 0, height = 0;
  uint32_t mcuWidth = 0, mcuHeight = 0;  // in pixels
  uint32_t mcusAcross = 0, mcuRows = 0;
  uint32_t interval = 0;         // MCUs in each restart interval (the last may have fewer)
  bool verticalContext = false;  // some component is subsampled down the picture
  size_t heightAt = 0;           // the frame header's two bytes of height
  size_t scanStart = 0;          // the first byte of entropy-coded data
  size_t scanEnd = 0;            // the end-of-image marker after it
  std::vector<size_t> restarts;  // each restart marker's 0xFF, in order: one fewer than the intervals

  size_t Intervals() const { return restarts.size() + 1; }
  // The bytes of interval `i`'s data, without the restart marker after it.
  size_t IntervalStart(size_t i) const { return i == 0 ? scanStart : restarts[i - 1] + 2; }
  size_t IntervalEnd(size_t i) const { return i + 1 == Intervals() ? scanEnd : restarts[i]; }
};

// The layout of `data`, or false for any file that is not plainly cut
// this way: a frame other than baseline or extended Huffman-coded 8-bit
// with one component (blocks not subsampled) or three; more than one scan,
// or a scan without all of them; no restart interval, or one defined after
// the scan; bytes between segments; restart markers missing, extra or out
// of turn; anything between the scan's data and the end-of-image marker;
// a frame of more than `maxPixels` (the restart markers are not searched
// for: the one pass refuses it in its own words). Throws std::bad_alloc.
bool FindJpegRestartLayout(const uint8_t* data, size_t size, uint64_t maxPixels, JpegRestartLayout* layout);

// MCU rows that start a restart interval: how many rows apart the places
// are where the picture can be cut (0 when nowhere but the top).
uint32_t JpegCutRows(const JpegRestartLayout& layout);

struct JpegPiece {
  uint32_t firstRow = 0, rows = 0;          // the picture's rows the piece gives
  uint32_t frameRow = 0, frameRows = 0;     // the rows of the frame decoded for it
  size_t firstInterval = 0, intervals = 0;  // the restart intervals the frame holds
};

// The pieces, each of `cutsPerPiece` places to cut (the last piece the
// rest), in order down the picture; empty where there would be only one.
std::vector<JpegPiece> CutJpegIntoPieces(const JpegRestartLayout& layout, uint32_t cutsPerPiece);
