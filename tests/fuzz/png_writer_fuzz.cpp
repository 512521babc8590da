// Any picture, strip size, level, strategy and thread count through the
// host's PNG writer, read back by the tests' own reader; any metadata
// through the chunks the host places, found again by the container scan.
//
// Input layout (fields shorter than the input read as zeros):
//   bytes  0..1   width - 1 (mod 3000)      bytes 2..3  height - 1 (mod 3000);
//                 the height is cut so that the picture has at most 2^16 pixels
//   byte   4      rows per strip: 0 -> the writer's own, otherwise 1 + byte mod 64
//   byte   5      level: byte mod 11, 10 -> the default (-1)
//   byte   6      bits 0..2 strategy (mod 5), bit 3 alpha, bit 4 primed strips,
//                 bits 5..6 threads - 1
//   byte   7      pixels: 0 noise, 1 smooth with grain, 2 flat blocks, 3 the tail repeated
//   bytes  8..11  seed of the noise
//   byte  12      metadata: bit 0 profile, 1 EXIF, 2 XMP, 3 a tEXt chunk, 4 a comment;
//                 each piece is the next part of the tail
//   byte  13      resolution: mod 5 gives the unit (none, aspect, inch, centimetre, metre)
//   the rest      the tail: metadata pieces (cut into five equal parts) and pixel bytes
//
// What must hold: the file reads back (every CRC right, IHDR first, the
// metadata chunks in their order and byte for byte, pHYs where a resolution
// was given, the IDAT chunks together and bounded, IEND last) to exactly the
// pixels given, as RGBA only where an alpha is below 255; one thread and
// several give the same bytes; the scan finds the file whole with the same
// size and every piece of metadata again.
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/images/container.h"
#include "host/images/metadata_embed.h"
#include "tests/support/png_read_for_tests.h"
#include "host/images/png_writer.h"
#include "tests/support/image_bgra.h"

namespace {

uint16_t TakeU16(FuzzInput* in) {
  const uint16_t low = TakeByte(in);
  return static_cast<uint16_t>(low | TakeByte(in) << 8);
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, size_t size) {
  std::vector<uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return {};
  out.resize(length);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = MakeFuzzInput(data, size);
  const int32_t width = 1 + TakeU16(&in) % 3000;
  int32_t height = 1 + TakeU16(&in) % 3000;
  height = std::max<int32_t>(1, std::min<int32_t>(height, (1 << 16) / width));
  const uint8_t strip = TakeByte(&in);
  const uint8_t level = TakeByte(&in) % 11;
  const uint8_t flags = TakeByte(&in);
  const uint8_t mode = TakeByte(&in) % 4;
  uint32_t seed = static_cast<uint32_t>(TakeInt32(&in));
  const uint8_t pieces = TakeByte(&in);
  const uint8_t unit = TakeByte(&in) % 5;
  const size_t tailSize = RestSize(in, 1 << 16);
  const uint8_t* tail = RestData(in);

  std::vector<uint8_t> bgra(4 * static_cast<size_t>(width) * height);
  const bool alpha = (flags & 8) != 0;
  for (size_t i = 0; i < bgra.size(); ++i) {
    const size_t pixel = i / 4, x = pixel % width, y = pixel / width;
    uint8_t value = 0;
    switch (mode) {
      case 0: value = static_cast<uint8_t>(NextNoise(&seed)); break;
      case 1: value = static_cast<uint8_t>(x + 2 * y + i % 4 * 40 + NextNoise(&seed) % 5); break;
      case 2: value = static_cast<uint8_t>(((x / 9 + y / 5) % 3) * 90 + i % 4); break;
      default: value = tailSize ? tail[i % tailSize] : 0; break;
    }
    bgra[i] = i % 4 == 3 && !alpha ? 255 : value;
  }
  const Image image = ImageFromBgra(width, height, bgra);

  const size_t part = tailSize / 5;
  std::vector<std::vector<uint8_t>> parts;
  for (size_t k = 0; k < 5; ++k) parts.emplace_back(tail + k * part, tail + (k + 1) * part);
  Metadata metadata;
  // A profile's header gives its size, an EXIF begins as a TIFF structure:
  // the scan leaves out what does not.
  if (pieces & 1 && !parts[0].empty()) {
    metadata.icc = parts[0];
    metadata.icc.resize(std::max<size_t>(128, metadata.icc.size()));
    for (int k = 0; k < 4; ++k) metadata.icc[k] = static_cast<uint8_t>(metadata.icc.size() >> (24 - 8 * k));
    metadata.kinds |= kColourProfile;
  }
  if (pieces & 2 && !parts[1].empty()) {
    metadata.exif = {'I', 'I', '*', 0, 8, 0, 0, 0};
    metadata.exif.insert(metadata.exif.end(), parts[1].begin(), parts[1].end());
    metadata.kinds |= kExif;
  }
  if (pieces & 4 && !parts[2].empty()) metadata.xmp.assign(parts[2].begin(), parts[2].end()), metadata.kinds |= kXmp;
  if (pieces & 8) {
    std::vector<uint8_t> text = {'t', 'E', 'X', 't', 'K', 'e', 'y', 0};
    text.insert(text.end(), parts[3].begin(), parts[3].end());
    metadata.pngText.push_back(text);
    metadata.kinds |= kText;
  }
  if (pieces & 16) metadata.comments.emplace_back(parts[4].begin(), parts[4].end()), metadata.kinds |= kText;
  const std::vector<PngChunkData> chunks = PngMetadataChunks(metadata);

  Resolution resolution;
  resolution.unit = static_cast<Resolution::Unit>(unit);
  resolution.x = 1 + seed % 5000, resolution.y = 1 + (seed >> 13) % 5000;

  PngWriteOptions options;
  options.rowsPerStrip = strip ? 1u + strip % 64 : 0u;
  options.level = level == 10 ? -1 : level;
  options.strategy = static_cast<PngStrategy>((flags & 7) % 5);
  options.primeStrips = (flags & 16) != 0;
  options.threads = 1;
  const std::vector<uint8_t> file = WritePng(image, resolution, chunks, options);
  options.threads = 1 + ((flags >> 5) & 3);
  FUZZ_CHECK(WritePng(image, resolution, chunks, options) == file);

  const png_read_for_tests::Decoded decoded = png_read_for_tests::Read(file);
  FUZZ_CHECK(decoded.problem.empty());
  FUZZ_CHECK(decoded.width == static_cast<uint32_t>(width) && decoded.height == static_cast<uint32_t>(height));
  FUZZ_CHECK(decoded.channels == (HasTransparency(image) ? 4 : 3));
  FUZZ_CHECK(decoded.bgra == bgra);
  FUZZ_CHECK(decoded.largestIdat <= kPngIdatMax);
  const std::vector<png_read_for_tests::Chunk>& got = decoded.chunks;
  for (const png_read_for_tests::Chunk& chunk : got) FUZZ_CHECK(chunk.crcRight);
  FUZZ_CHECK(got.size() >= 3 + chunks.size() && got.front().type == "IHDR" && got.back().type == "IEND");
  for (size_t k = 0; k < chunks.size(); ++k) {
    FUZZ_CHECK(got[1 + k].type == chunks[k].type && got[1 + k].data == chunks[k].data);
  }
  size_t next = 1 + chunks.size();
  uint32_t physX, physY;
  uint8_t physUnit;
  if (PngPhysFrom(resolution, &physX, &physY, &physUnit)) FUZZ_CHECK(got[next++].type == "pHYs");
  for (; next + 1 < got.size(); ++next) FUZZ_CHECK(got[next].type == "IDAT");

  const ContainerInfo info = ScanContainer(file.data(), file.size());
  FUZZ_CHECK(info.container == Container::kPng && info.soundness == Soundness::kWhole);
  FUZZ_CHECK(info.width == static_cast<uint32_t>(width) && info.height == static_cast<uint32_t>(height));
  FUZZ_CHECK((info.metadata.kinds & metadata.kinds) == metadata.kinds);
  FUZZ_CHECK(info.metadata.exif == metadata.exif);
  FUZZ_CHECK(info.metadata.xmp == metadata.xmp);
  if (!metadata.icc.empty()) {
    const std::vector<uint8_t>& iccp = info.metadata.pngIccChunk;
    const std::string name = "ICC Profile";
    FUZZ_CHECK(iccp.size() > name.size() + 2 && std::string(iccp.begin(), iccp.begin() + name.size()) == name);
    const std::vector<uint8_t> packed(iccp.begin() + name.size() + 2, iccp.end());
    FUZZ_CHECK(Inflate(packed, metadata.icc.size()) == metadata.icc);
  }
  size_t texts = 0;
  for (const PngChunkData& chunk : chunks) {
    const bool xmp = chunk.type == "iTXt" && chunk.data.size() >= 17 &&
                     std::string(chunk.data.begin(), chunk.data.begin() + 17) == "XML:com.adobe.xmp";
    if ((chunk.type == "tEXt" || chunk.type == "iTXt" || chunk.type == "zTXt") && !xmp) {
      FUZZ_CHECK(texts < info.metadata.pngText.size());
      std::vector<uint8_t> whole(chunk.type.begin(), chunk.type.end());
      whole.insert(whole.end(), chunk.data.begin(), chunk.data.end());
      FUZZ_CHECK(info.metadata.pngText[texts++] == whole);
    }
  }
  FUZZ_CHECK(texts == info.metadata.pngText.size());
  return 0;
}
