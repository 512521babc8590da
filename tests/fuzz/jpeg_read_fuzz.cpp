// The host's JPEG reader over any bytes, whole and cut.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes 0..1   where to cut, little-endian: 0 reads the file whole only;
//                otherwise the file is also read cut after (value mod its
//                size) bytes and closed with an end-of-image marker, as a
//                file cut short and mended by a careless tool is
//   the rest     the file
// Seeds: make_seeds.py writes small JPEGs of every kind libjpeg-turbo's cjpeg
// makes (baseline, 4:2:0, grey, progressive, arithmetic-coded, restart
// markers) and a hand-written progressive file of end-of-band runs.
//
// What must hold: the reader reads only the bytes given (ASan sees the
// buffer's end), within the pixel limit it is given (libFuzzer's memory
// limit), and its answer holds together: a picture of the frame's size
// with three bytes a pixel and no alpha plane, the scan's resolution and at
// least one frame; or no picture and a reason in words.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "host/images/container.h"
#include "host/images/jpeg_reader.h"

namespace {

constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

void ReadAndCheck(const uint8_t* data, size_t size) {
  DecodedImage decoded;
  decoded.container = ScanContainer(data, size);
  std::string why;
  if (!ReadJpeg({data, size, kMaxPixels, StageProgress()}, &decoded, &why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(decoded.image.bgr.empty() && decoded.image.width == 0 && decoded.image.height == 0);
    return;
  }
  const Image& image = decoded.image;
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.Pixels() <= kMaxPixels);
  FUZZ_CHECK(image.bgr.size() == 3 * image.Pixels());
  FUZZ_CHECK(image.alpha.empty());
  FUZZ_CHECK(decoded.frames >= 1);
  if (decoded.container.container == Container::kJpeg && decoded.container.sizeKnown) {
    FUZZ_CHECK(static_cast<uint32_t>(image.width) == decoded.container.width);
    FUZZ_CHECK(static_cast<uint32_t>(image.height) == decoded.container.height);
  }
  FUZZ_CHECK(decoded.resolution.unit == decoded.container.resolution.unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const uint32_t cut = TakeByte(&in) | static_cast<uint32_t>(TakeByte(&in)) << 8;
  const size_t length = RestSize(in, size);
  // A copy of its own size, so that a read past the end is seen.
  const std::vector<uint8_t> file(RestData(in), RestData(in) + length);
  ReadAndCheck(file.data(), file.size());
  if (cut != 0 && !file.empty()) {
    std::vector<uint8_t> cutFile(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut % file.size()));
    cutFile.push_back(0xFF);
    cutFile.push_back(0xD9);
    ReadAndCheck(cutFile.data(), cutFile.size());
  }
  return 0;
}
