/*
 * Walks a JPEG file marker by marker without decoding it. Each call of Next resumes where the last
 * one stopped, and for a start-of-scan segment it has EndOfScanData find the marker that ends the
 * data, which is where the following call begins.
 */
#include "host/images/jpeg_segments.h"

#include "host/images/byte_order.h"
#include "host/images/jpeg_ff_scan.h"

namespace {

// A marker without a length: a restart marker or TEM (and, where bytes
// between segments are skipped, a stuffed 0x00).
bool StandsAlone(uint8_t marker, bool lenient) {
  return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || (lenient && marker == 0x00);
}

}  // namespace

size_t EndOfScanData(const uint8_t* data, size_t size, size_t at) {
  while ((at = NextJpegFF(data, at, size)) + 1 < size) {
    const uint8_t next = data[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;  // a stuffed 0xFF or a restart marker: still scan data
    } else if (next == 0xFF) {
      // One byte only, as the second 0xFF may itself begin the marker: FF FF D9 ends at its second
      // byte.
      at += 1;  // fill
    } else {
      return at;
    }
  }
  return size;
}

bool JpegSegments::Next(JpegSegment* segment) {
  for (;;) {
    if (lenient_) at_ = NextJpegFF(data_, at_, size_);
    if (at_ >= size_) {
      end_ = JpegWalkEnd::kCutShort;
      return false;
    }
    if (data_[at_] != 0xFF) {
      end_ = JpegWalkEnd::kMarkerMissing;
      return false;
    }
    while (at_ < size_ && data_[at_] == 0xFF) ++at_;
    if (at_ >= size_) {
      end_ = JpegWalkEnd::kCutShort;
      return false;
    }
    const uint8_t marker = data_[at_++];
    if (marker == 0xD9) {
      end_ = JpegWalkEnd::kEndOfImage;
      return false;
    }
    if (StandsAlone(marker, lenient_)) continue;
    if (size_ - at_ < 2) {
      end_ = JpegWalkEnd::kCutShort;
      return false;
    }
    // The length counts its own two bytes, so 16 means a body of 14.
    const size_t length = Be16(data_ + at_);
    if (length < 2) {
      end_ = JpegWalkEnd::kImpossibleLength;
      return false;
    }
    // Comparing with what is left, rather than adding to at_, cannot overflow.
    if (size_ - at_ < length) {
      end_ = JpegWalkEnd::kCutShort;
      return false;
    }
    *segment = {marker, data_ + at_ + 2, length - 2, 0};
    at_ += length;
    if (marker == 0xDA) {
      const size_t end = EndOfScanData(data_, size_, at_);
      segment->scanData = end - at_;
      at_ = end;
    }
    return true;
  }
}
