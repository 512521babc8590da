/*
 * Writes generated pictures as PNG files in memory, reads them back with the tests' own decoder,
 * and compares pixels, chunk order and chunk sizes. Picture draws from a seeded generator, so a
 * failure repeats exactly. ExpectExact holds the checks most tests share; they then add their own
 * on filters, threads, metadata or pHYs. Strip heights come from rowsPerStrip or PngStripRows, so
 * that pictures can end just before, on and after a strip's edge.
 */
#include "host/images/png_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "host/images/container.h"
#include "tests/support/png_read_for_tests.h"
#include "tests/support/test_bytes.h"
#include "tests/support/image_bgra.h"

namespace {

using png_read_for_tests::Decoded;
using png_read_for_tests::Read;

// A linear congruential generator modulo 2^32; its top byte is returned because the low bits
// repeat after short periods. The caller keeps the state, so one seed gives one picture.
uint32_t Noise(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

// A picture with smooth areas, edges, grain and flat runs, so that rows
// choose different filters; `alpha` makes some pixels less than opaque.
Image Picture(int32_t width, int32_t height, bool alpha, uint32_t seed = 1) {
  std::vector<uint8_t> bgra(4 * static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t state = seed;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      // Bands are seven rows high and repeat every 28, so only pictures of 22 rows or more hold
      // all four kinds.
      const int band = (y / 7) % 4;
      // From -4 to 4. The casts below wrap modulo 256, which puts jumps into the ramps.
      const int grain = static_cast<int>(Noise(&state) % 9) - 4;
      switch (band) {
        case 0: p[0] = static_cast<uint8_t>(x * 3 + grain), p[1] = static_cast<uint8_t>(y * 2), p[2] = 90; break;
        case 1: p[0] = p[1] = p[2] = static_cast<uint8_t>((x / 5) % 2 ? 250 : 10); break;
        case 2: p[0] = static_cast<uint8_t>(Noise(&state)), p[1] = static_cast<uint8_t>(Noise(&state)), p[2] = 7; break;
        default: p[0] = static_cast<uint8_t>(x + y + grain), p[1] = static_cast<uint8_t>(x * y), p[2] = 200; break;
      }
      p[3] = alpha && (x + y) % 3 == 0 ? static_cast<uint8_t>(Noise(&state)) : 255;
    }
  }
  // The noise may itself be 255, and without this an alpha case could come out as RGB. The size
  // check keeps an empty picture from indexing an empty vector.
  if (alpha && width * height > 0) bgra[3] = 0;  // at least one pixel not opaque
  return ImageFromBgra(width, height, bgra);
}

std::vector<std::string> Types(const Decoded& decoded) {
  std::vector<std::string> types;
  for (const png_read_for_tests::Chunk& chunk : decoded.chunks) types.push_back(chunk.type);
  return types;
}

// What every file must be: readable, every CRC right, IHDR first and IEND
// last, the IDAT chunks together and bounded, the pixels those given.
void ExpectExact(const std::vector<uint8_t>& file, const Image& image, const std::string& what) {
  const Decoded decoded = Read(file);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(decoded.problem, "") << what;
  EXPECT_EQ(decoded.width, static_cast<uint32_t>(image.width)) << what;
  EXPECT_EQ(decoded.height, static_cast<uint32_t>(image.height)) << what;
  EXPECT_EQ(decoded.channels, HasTransparency(image) ? 4 : 3) << what;
  EXPECT_TRUE(decoded.bgra == BgraOf(image)) << what << ": the pixels differ";
  for (const png_read_for_tests::Chunk& chunk : decoded.chunks) EXPECT_TRUE(chunk.crcRight) << what << ": " << chunk.type;
  const std::vector<std::string> types = Types(decoded);
  ASSERT_GE(types.size(), 3u) << what;
  EXPECT_EQ(types.front(), "IHDR") << what;
  EXPECT_EQ(types.back(), "IEND") << what;
  // Starting past the end marks that no IDAT was found, which the ASSERT below catches before the
  // range is walked.
  size_t firstIdat = types.size(), lastIdat = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i] == "IDAT") firstIdat = std::min(firstIdat, i), lastIdat = i;
  }
  ASSERT_LT(firstIdat, types.size()) << what;
  for (size_t i = firstIdat; i <= lastIdat; ++i) EXPECT_EQ(types[i], "IDAT") << what << ": chunk " << i;
  // For IHDR, IDAT, IEND the size is 3 and lastIdat 1; a chunk between the image data and IEND
  // would break the sum.
  EXPECT_EQ(lastIdat + 2, types.size()) << what << ": IDAT then IEND";
  EXPECT_LE(decoded.largestIdat, kPngIdatMax) << what;
}

struct SizeCase {
  int32_t width, height;
  bool alpha;
  uint32_t rowsPerStrip;  // 0: the writer's own
};

TEST(PngWriter, EveryShapeDecodesToThePixelsGiven) {
  // Three channels, since the 700-wide cases are opaque. Their heights give one strip a row short,
  // one full strip, then two and three strips whose last is a single row. The 97-wide cases do the
  // like around a fixed 16 rows.
  const uint32_t own = PngStripRows(700, 3);
  const SizeCase cases[] = {
      {1, 1, false, 0},  {1, 1, true, 0},   {1, 300, false, 0}, {1, 300, true, 7},  {300, 1, false, 0},
      {300, 1, true, 0}, {333, 77, false, 0}, {333, 77, true, 5}, {2, 2, true, 1},  {5, 40, false, 1},
      {97, 15, false, 16}, {97, 16, false, 16}, {97, 17, true, 16}, {97, 31, false, 16}, {97, 33, true, 16},
      {700, static_cast<int32_t>(own) - 1, false, 0}, {700, static_cast<int32_t>(own), false, 0},
      {700, static_cast<int32_t>(own) + 1, false, 0}, {700, static_cast<int32_t>(2 * own + 1), false, 0},
  };
  // Summed over all the cases, because one picture need not use every type: a single row has only
  // one filter.
  int filters[5] = {};
  for (const SizeCase& c : cases) {
    const Image image = Picture(c.width, c.height, c.alpha, static_cast<uint32_t>(c.width * 31 + c.height));
    PngWriteOptions options;
    options.rowsPerStrip = c.rowsPerStrip;
    options.threads = 3;
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.alpha ? " alpha" : "") +
                             " strips of " + std::to_string(c.rowsPerStrip);
    const std::vector<uint8_t> file = WritePng(image, Resolution{}, {}, options);
    ExpectExact(file, image, what);
    const Decoded decoded = Read(file);
    for (int type = 0; type < 5; ++type) filters[type] += decoded.filterCounts[type];
  }
  for (int type = 0; type < 5; ++type) EXPECT_GT(filters[type], 0) << "filter type " << type << " never chosen";
}

TEST(PngWriter, LevelsStrategiesAndPrimedStripsAllDecode) {
  const Image image = Picture(257, 130, false);
  for (int level = 0; level <= 9; ++level) {
    for (const PngStrategy strategy :
         {PngStrategy::kDefault, PngStrategy::kFiltered, PngStrategy::kHuffmanOnly, PngStrategy::kRle,
          PngStrategy::kAdaptive}) {
      for (const bool prime : {false, true}) {
        PngWriteOptions options;
        options.level = level;
        options.strategy = strategy;
        options.primeStrips = prime;
        // 130 rows make 15 strips, the last of 4 rows. A strip is 9 * (257 * 3 + 1) = 6948
        // filtered bytes, so 32 KiB of priming reaches back over more than four strips.
        options.rowsPerStrip = 9;
        ExpectExact(WritePng(image, Resolution{}, {}, options), image,
                    "level " + std::to_string(level) + " strategy " + std::to_string(static_cast<int>(strategy)) +
                        (prime ? " primed" : ""));
      }
    }
  }
}

TEST(PngWriter, TheBytesAreTheSameForAnyNumberOfThreads) {
  // Four strips, the last of five rows, so 16 threads are more than there are parts to share.
  // Picture's alpha guarantees the four channels assumed here.
  const Image image = Picture(1500, 3 * PngStripRows(1500, 4) + 5, true);
  PngWriteOptions options;
  options.threads = 1;
  const std::vector<uint8_t> one = WritePng(image, Resolution{}, {}, options);
  ExpectExact(one, image, "one thread");
  for (const unsigned threads : {2u, 3u, 4u, 16u, 0u}) {
    options.threads = threads;
    EXPECT_TRUE(WritePng(image, Resolution{}, {}, options) == one) << threads << " threads";
  }
}

TEST(PngWriter, ALargeImageHasSeveralBoundedIdatChunks) {
  // 2867200 bytes, about 2.7 times kPngIdatMax, so data that does not shrink needs at least three
  // chunks.
  std::vector<uint8_t> noise(4 * 1024 * 700);
  uint32_t state = 5;
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(Noise(&state));  // incompressible, with alpha
  const Image image = ImageFromBgra(1024, 700, noise);
  PngWriteOptions options;
  options.threads = 4;
  const std::vector<uint8_t> file = WritePng(image, Resolution{}, {}, options);
  ExpectExact(file, image, "noise");
  const Decoded decoded = Read(file);
  int idats = 0;
  for (const png_read_for_tests::Chunk& chunk : decoded.chunks) idats += chunk.type == "IDAT";
  EXPECT_GE(idats, 3);
  // At least one chunk must be filled right up to the limit; ExpectExact checks only that none
  // passes it.
  EXPECT_EQ(decoded.largestIdat, kPngIdatMax);
}

TEST(PngWriter, MetadataChunksThenPhysBeforeTheImageData) {
  const Image image = Picture(40, 30, false);
  // The explicit length 3 keeps both zero bytes of the iCCP data, the name's end and the
  // compression method; a plain literal would stop at the first.
  const std::vector<PngChunkData> chunks = {
      {"iCCP", test_bytes::AsBytes(std::string("p\0\0", 3) + test_bytes::StoredZlib(test_bytes::IccProfile(128, 'p')))},
      {"eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8}},
      {"tEXt", {'k', 0, 'v'}},
      {"gAMA", {0, 0, 0xB1, 0x8F}}};
  Resolution resolution;
  resolution.unit = Resolution::Unit::kPerMetre;
  resolution.x = 2835, resolution.y = 3780;
  const std::vector<uint8_t> file = WritePng(image, resolution, chunks, PngWriteOptions{});
  ExpectExact(file, image, "with chunks");
  const Decoded decoded = Read(file);
  // A single IDAT, since 30 rows of 121 filtered bytes are only 3630. The given chunks must keep
  // the caller's order, with pHYs after them.
  const std::vector<std::string> expected = {"IHDR", "iCCP", "eXIf", "tEXt", "gAMA", "pHYs", "IDAT", "IEND"};
  EXPECT_EQ(Types(decoded), expected);
  for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(decoded.chunks[1 + i].data, chunks[i].data) << chunks[i].type;
  // A second reading, by the host's scanner, which must hand back the iCCP data as written, name
  // and compression method included.
  const ContainerInfo info = ScanContainer(file.data(), file.size());
  EXPECT_EQ(info.soundness, Soundness::kWhole);
  EXPECT_EQ(info.width, 40u);
  EXPECT_EQ(info.metadata.pngIccChunk, chunks[0].data);
  EXPECT_EQ(info.metadata.exif, chunks[1].data);
}

TEST(PngWriter, PhysFromEveryKindOfResolution) {
  // px, py and pu are compared only where `written` is true. Values round to the nearest whole
  // number per metre; a zero, or one above 4294967295 such as 5e9, drops the whole chunk even when
  // the other axis is valid.
  struct Case {
    Resolution::Unit unit;
    double x, y;
    bool written;
    uint32_t px, py;
    uint8_t pu;
  } const cases[] = {
      {Resolution::Unit::kNone, 72, 72, false, 0, 0, 0},
      {Resolution::Unit::kPerMetre, 2835, 2834, true, 2835, 2834, 1},
      {Resolution::Unit::kPerInch, 72, 300, true, 2835, 11811, 1},       // 72 / 0.0254 = 2834.6, 300 -> 11811.02
      {Resolution::Unit::kPerCentimetre, 28.35, 118.11, true, 2835, 11811, 1},
      {Resolution::Unit::kAspect, 4, 3, true, 4, 3, 0},
      {Resolution::Unit::kPerInch, 0, 72, false, 0, 0, 0},
      {Resolution::Unit::kPerMetre, 5e9, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Resolution resolution;
    resolution.unit = c.unit, resolution.x = c.x, resolution.y = c.y;
    const std::vector<uint8_t> file = WritePng(Picture(3, 2, false), resolution, {}, PngWriteOptions{});
    const Decoded decoded = Read(file);
    ASSERT_EQ(decoded.problem, "");
    const png_read_for_tests::Chunk* phys = nullptr;
    for (const png_read_for_tests::Chunk& chunk : decoded.chunks) {
      if (chunk.type == "pHYs") phys = &chunk;
    }
    const std::string what = std::to_string(static_cast<int>(c.unit)) + " " + std::to_string(c.x);
    ASSERT_EQ(phys != nullptr, c.written) << what;
    if (!phys) continue;
    // Two big-endian 32-bit numbers and a unit byte, 4 + 4 + 1; asserted because the reads below
    // go up to index 8.
    ASSERT_EQ(phys->data.size(), 9u);
    EXPECT_EQ(png_read_for_tests::Be32(&phys->data[0]), c.px) << what;
    EXPECT_EQ(png_read_for_tests::Be32(&phys->data[4]), c.py) << what;
    EXPECT_EQ(phys->data[8], c.pu) << what;
  }
}

}  // namespace
