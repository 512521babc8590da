// Any picture and size through the host's GIF writer and its quantiser,
// read back by the tests' own GIF reader (its own LZW decoder).
//
// Input layout (fields shorter than the input read as zeros):
//   bytes  0..1   width - 1 (mod 600)       bytes 2..3  height - 1 (mod 600);
//                 the height is cut so that the picture has at most 2^14 pixels
//   byte   4      colours: 0 noise over all 2^24, 1 a set of byte 5 * 2 + 1 colours
//                 (so from 1 to 511, around 256 most often), 2 a smooth gradient
//                 under a one-pixel grid, 3 the tail repeated
//   byte   5      the size of the set for colours 1
//   byte   6      alpha: 0 opaque, 1 some pixels clear, 2 any alpha, 3 from the tail
//   bytes  7..10  seed of the noise
//   the rest      the tail
//
// What must hold: the file reads back whole at the picture's size, every
// pixel whose alpha is below 128 at the transparent index; with at most 256
// colours (the transparent one counting) every other pixel exactly its own
// colour; with more, the table begins with the median cut's palette (255
// entries when some pixel is clear), and every other pixel is at an entry
// of it nearest to its colour.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "fuzz_input.h"
#include "host/images/gif_writer.h"
#include "tests/support/gif_read_for_tests.h"
#include "tests/support/image_bgra.h"

namespace {

uint16_t TakeU16(FuzzInput* in) {
  const uint16_t low = TakeByte(in);
  return static_cast<uint16_t>(low | TakeByte(in) << 8);
}

int Distance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 255) - static_cast<int>(b >> 16 & 255);
  const int dg = static_cast<int>(a >> 8 & 255) - static_cast<int>(b >> 8 & 255);
  const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
  return dr * dr + dg * dg + db * db;
}

// The least distance from `colour` to an entry of `palette`; without the
// fuzzer's coverage, which would trace every comparison of this loop over
// 256 entries and learn nothing from it.
__attribute__((no_sanitize("coverage"))) int LeastDistance(const std::vector<uint32_t>& palette, uint32_t colour) {
  const uint32_t* entries = palette.data();
  int least = 1 << 30;
  for (size_t i = 0, count = palette.size(); i < count; ++i) {
    const int distance = Distance(entries[i], colour);
    if (distance < least) least = distance;
  }
  return least;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const int32_t width = 1 + TakeU16(&in) % 600;
  int32_t height = 1 + TakeU16(&in) % 600;
  height = std::max<int32_t>(1, std::min<int32_t>(height, (1 << 14) / width));
  const uint8_t colours = TakeByte(&in) % 4;
  const uint32_t setSize = 1 + 2u * TakeByte(&in);
  const uint8_t alphaMode = TakeByte(&in) % 4;
  uint32_t seed = static_cast<uint32_t>(TakeInt32(&in));
  const size_t tailSize = RestSize(in, 1 << 16);
  const uint8_t* tail = RestData(in);

  std::vector<uint32_t> set(setSize);
  for (uint32_t& colour : set) colour = NextNoise(&seed) & 0xFFFFFF;
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> bgra(4 * pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t x = static_cast<uint32_t>(i % width), y = static_cast<uint32_t>(i / width);
    uint32_t colour = 0;
    switch (colours) {
      case 0: colour = NextNoise(&seed) & 0xFFFFFF; break;
      case 1: colour = set[NextNoise(&seed) % setSize]; break;
      case 2: colour = x % 16 == 0 || y % 16 == 0 ? 0x3060A0u : (x * 3 & 255) << 16 | (y * 5 & 255) << 8 | ((x + y) & 255); break;
      default:
        for (size_t c = 0; c < 3 && tailSize; ++c) colour = colour << 8 | tail[(3 * i + c) % tailSize];
        break;
    }
    uint8_t alpha = 255;
    switch (alphaMode) {
      case 1: alpha = NextNoise(&seed) % 8 == 0 ? 0 : 255; break;
      case 2: alpha = static_cast<uint8_t>(NextNoise(&seed)); break;
      case 3: alpha = tailSize ? tail[(i + 7) % tailSize] : 255; break;
      default: break;
    }
    bgra[4 * i] = static_cast<uint8_t>(colour);
    bgra[4 * i + 1] = static_cast<uint8_t>(colour >> 8);
    bgra[4 * i + 2] = static_cast<uint8_t>(colour >> 16);
    bgra[4 * i + 3] = alpha;
  }
  const Image image = ImageFromBgra(width, height, bgra);

  std::vector<uint8_t> file;
  std::string why;
  FUZZ_CHECK(EncodeGif(image, {}, &file, &why));
  const gif_read_for_tests::ReadGif gif = gif_read_for_tests::Read(file);
  FUZZ_CHECK(gif.ok);
  FUZZ_CHECK(gif.width == width && gif.height == height);
  FUZZ_CHECK(gif.palette.size() <= 256 && gif.widestCode <= 12);

  const GifColours counted = CountGifColours(image);
  std::vector<uint32_t> palette;  // the entries an opaque pixel may take
  if (counted.Quantised()) {
    palette = MedianCutPalette(image, counted.transparent ? 255 : 256);
    FUZZ_CHECK(!palette.empty() && gif.palette.size() >= palette.size());
    FUZZ_CHECK(std::equal(palette.begin(), palette.end(), gif.palette.begin()));
  }
  FUZZ_CHECK(counted.transparent == (gif.transparent >= 0));
  if (counted.transparent && counted.Quantised()) FUZZ_CHECK(gif.transparent == static_cast<int>(palette.size()));
  std::unordered_map<uint32_t, int> nearest;  // colour -> its least distance to the palette
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t index = gif.indices[i];
    if (bgra[4 * i + 3] < kGifOpaqueAlpha) {
      FUZZ_CHECK(index == gif.transparent);
      continue;
    }
    FUZZ_CHECK(index != gif.transparent);
    const uint32_t colour = static_cast<uint32_t>(bgra[4 * i + 2]) << 16 | bgra[4 * i + 1] << 8 | bgra[4 * i];
    if (!counted.Quantised()) {
      FUZZ_CHECK(gif.palette[index] == colour);
      continue;
    }
    FUZZ_CHECK(index < palette.size());
    auto known = nearest.find(colour);
    if (known == nearest.end()) {
      known = nearest.emplace(colour, LeastDistance(palette, colour)).first;
    }
    FUZZ_CHECK(Distance(palette[index], colour) == known->second);
  }
  return 0;
}
