// A JPEG file's segments, one after the other from after its start-of-image
// marker, as both the container scan and the check of its image data walk
// them: each marker with its body, and for a start-of-scan segment the
// entropy-coded data after it (which ends at the first marker that is
// neither a stuffed 0xFF nor a restart marker).
#pragma once

#include <cstddef>
#include <cstdint>

struct JpegSegment {
  uint8_t marker = 0;
  const uint8_t* body = nullptr;  // after the two length bytes
  size_t length = 0;              // of the body
  size_t scanData = 0;            // start of scan: the bytes of entropy-coded data after it
};

// Why the walk ended.
enum class JpegWalkEnd { kEndOfImage, kCutShort, kMarkerMissing, kImpossibleLength };

class JpegSegments {
 public:
  // `lenient`: bytes between segments are skipped, as libjpeg skips them
  // (and 0xFF00 with them); otherwise a segment that does not start with
  // 0xFF ends the walk (kMarkerMissing). Fill bytes (0xFF), restart markers
  // and TEM, which have no length, are passed over either way.
  JpegSegments(const uint8_t* data, size_t size, bool lenient) : data_(data), size_(size), lenient_(lenient) {}

  // The next segment; false at the end, which end() then names.
  bool Next(JpegSegment* segment);
  JpegWalkEnd end() const { return end_; }

 private:
  const uint8_t* data_;
  size_t size_;
  bool lenient_;
  size_t at_ = 2;
  JpegWalkEnd end_ = JpegWalkEnd::kCutShort;
};

// The end of the entropy-coded data that starts at `at`: the position of
// the marker that ends it, or `size`.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t at);
