// The EXIF orientation read, marked upright and read again, and the whole
// rewrite of a turned picture's EXIF, over any bytes.
//
// Input layout: u32 width, u32 height (little-endian: the turned picture's
// size), then the EXIF structure ("II*\0..." or "MM\0*...", or anything).
// Seeds: make_seeds.py writes cameras' EXIF in both byte orders, with and
// without the EXIF directory and a thumbnail, and structures cut short.
//
// What must hold: nothing is read or written outside the bytes given (ASan
// sees the vector's end; the unsigned-wrap check sees a bound that wraps);
// an orientation found lies in them and says what its two bytes say;
// marking upright changes those two bytes only, to a 1 that is then read;
// the rewrite finds the same orientation, leaves a structure it does not
// change byte for byte as it was, never grows it, keeps its header and
// leaves an orientation of 1 at the same place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "host/images/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const uint32_t width = static_cast<uint32_t>(TakeInt32(&in)), height = static_cast<uint32_t>(TakeInt32(&in));
  const std::vector<uint8_t> exif(RestData(in), RestData(in) + RestSize(in, size));

  const ExifOrientationTag tag = FindExifOrientation(exif);
  FUZZ_CHECK(tag.found || tag.value == 1);
  if (tag.found) {
    FUZZ_CHECK(tag.value >= 1 && tag.value <= 8);
    FUZZ_CHECK(tag.offset + 2 <= exif.size());
    const bool big = exif[0] == 'M';
    FUZZ_CHECK((big ? exif[tag.offset] << 8 | exif[tag.offset + 1] : exif[tag.offset] | exif[tag.offset + 1] << 8) ==
               tag.value);
  }

  std::vector<uint8_t> marked = exif;
  FUZZ_CHECK(MarkExifUpright(&marked) == tag.found);
  FUZZ_CHECK(marked.size() == exif.size());
  for (size_t i = 0; i < exif.size(); ++i) {
    if (!tag.found || i < tag.offset || i > tag.offset + 1) FUZZ_CHECK(marked[i] == exif[i]);
  }
  const ExifOrientationTag again = FindExifOrientation(marked);
  FUZZ_CHECK(again.found == tag.found);
  if (tag.found) FUZZ_CHECK(again.value == 1 && again.offset == tag.offset);

  std::vector<uint8_t> upright = exif;
  const ExifUpright done = ExifForUpright(&upright, width, height);
  FUZZ_CHECK(done.orientation == (tag.found ? tag.value : 1));
  FUZZ_CHECK(upright.size() <= exif.size());
  if (done.orientation == 1) {
    FUZZ_CHECK(upright == exif && !done.thumbnailDropped);
  } else {
    const ExifOrientationTag after = FindExifOrientation(upright);
    FUZZ_CHECK(after.found && after.value == 1 && after.offset == tag.offset);
    FUZZ_CHECK(std::equal(exif.begin(), exif.begin() + 8, upright.begin()));
  }
  return 0;
}
