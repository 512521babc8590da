#include "host/images/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "host/images/byte_order.h"
#include "host/images/strip_workers.h"

namespace {

constexpr size_t kWindow = 32 * 1024;  // deflate's window: what a strip may refer back to

// A whole chunk (length, type, data, CRC) at the end of `out`.
void AppendChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t size) {
  const size_t start = out->size();
  out->resize(start + 12 + size);
  uint8_t* at = out->data() + start;
  PutBe32(at, static_cast<uint32_t>(size));
  memcpy(at + 4, type, 4);
  if (size) memcpy(at + 8, data, size);
  PutBe32(at + 8 + size, static_cast<uint32_t>(crc32(0, at + 4, static_cast<uInt>(4 + size))));
}

// The picture's rows as PNG bytes (RGB or RGBA), and their filtering.
class RowFilter {
 public:
  RowFilter(const Image& image, int channels)
      : image_(image),
        channels_(channels),
        bytes_(static_cast<size_t>(image.width) * channels),
        previous_(bytes_),
        current_(bytes_),
        candidates_{std::vector<uint8_t>(bytes_ + 1), std::vector<uint8_t>(bytes_ + 1), std::vector<uint8_t>(bytes_ + 1),
                    std::vector<uint8_t>(bytes_ + 1), std::vector<uint8_t>(bytes_ + 1)} {}

  size_t filteredBytes() const { return bytes_ + 1; }

  // Row `row` filtered against row - 1 (none above row 0): a filter type
  // byte, then the row. Valid until the next call.
  const uint8_t* Filter(uint32_t row) {
    if (row == 0) {
      std::fill(previous_.begin(), previous_.end(), 0);
    } else if (row != last_ + 1) {
      Convert(row - 1, previous_.data());
    } else {
      previous_.swap(current_);
    }
    Convert(row, current_.data());
    last_ = row;
    return Choose(current_.data(), previous_.data());
  }

 private:
  void Convert(uint32_t row, uint8_t* out) const {
    const uint8_t* in = image_.Row(static_cast<int32_t>(row));
    const size_t width = static_cast<size_t>(image_.width);
    if (channels_ == 4) {
      const uint8_t* alpha = &image_.alpha[static_cast<size_t>(row) * width];
      for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = alpha[x];
      }
    } else {
      for (size_t x = 0; x < width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
  }

  // The sum of the bytes' absolute values as signed numbers.
  static uint32_t Cost(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += static_cast<uint32_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
  }

  // The five filters of row `x` under row `b`, each in its own loop over
  // bytes that do not overlap, so that the compiler can vectorise them.
  static void Sub(const uint8_t* __restrict x, size_t n, size_t bpp, uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < n; ++i) out[i] = x[i];
    for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - x[i - bpp]);
  }
  static void Up(const uint8_t* __restrict x, const uint8_t* __restrict b, size_t n, uint8_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - b[i]);
  }
  static void Average(const uint8_t* __restrict x, const uint8_t* __restrict b, size_t n, size_t bpp,
                      uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - (b[i] >> 1));
    for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - ((x[i - bpp] + b[i]) >> 1));
  }
  static void Paeth(const uint8_t* __restrict x, const uint8_t* __restrict b, size_t n, size_t bpp,
                    uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - b[i]);  // a = c = 0: b
    for (size_t i = bpp; i < n; ++i) {
      const int16_t a = x[i - bpp], up = b[i], c = b[i - bpp];
      const int16_t pa = static_cast<int16_t>(std::abs(up - c)), pb = static_cast<int16_t>(std::abs(a - c));
      const int16_t pc = static_cast<int16_t>(std::abs(a + up - 2 * c));
      const int16_t predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c);
      out[i] = static_cast<uint8_t>(x[i] - predicted);
    }
  }

  // The five filters of the row, and the one of least cost (the lowest
  // type among equals).
  const uint8_t* Choose(const uint8_t* x, const uint8_t* b) {
    const size_t n = bytes_, bpp = static_cast<size_t>(channels_);
    memcpy(candidates_[0].data() + 1, x, n);
    Sub(x, n, bpp, candidates_[1].data() + 1);
    Up(x, b, n, candidates_[2].data() + 1);
    Average(x, b, n, bpp, candidates_[3].data() + 1);
    Paeth(x, b, n, bpp, candidates_[4].data() + 1);
    int best = 0;
    uint32_t bestCost = UINT32_MAX;
    for (int type = 0; type < 5; ++type) {
      candidates_[type][0] = static_cast<uint8_t>(type);
      const uint32_t cost = Cost(candidates_[type].data() + 1, n);
      if (cost < bestCost) best = type, bestCost = cost;
    }
    return candidates_[best].data();
  }

  const Image& image_;
  const int channels_;
  const size_t bytes_;
  std::vector<uint8_t> previous_, current_;
  std::vector<uint8_t> candidates_[5];
  uint32_t last_ = UINT32_MAX - 1;
};

struct Strip {
  uint32_t first = 0, rows = 0;
  std::vector<uint8_t> deflated;  // raw deflate data, ending on a byte boundary
  uLong adler = 1;                // of the strip's filtered bytes
  size_t filtered = 0;            // their count
};

// A raw deflate stream, reused from one strip to the next.
class Deflater {
 public:
  Deflater(int level, int strategy, int memLevel = 8) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // `size` bytes of `data` deflated after `dictionary` into `out`;
  // Z_SYNC_FLUSH ends them on a byte boundary, Z_FINISH ends the stream.
  void Compress(const std::vector<uint8_t>& dictionary, const uint8_t* data, size_t size, int flush,
                std::vector<uint8_t>* out) {
    if (deflateReset(&stream_) != Z_OK) throw std::bad_alloc();
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
      throw std::bad_alloc();
    }
    out->resize(deflateBound(&stream_, static_cast<uLong>(size)) + 64);
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    size_t used = 0;
    for (;;) {
      if (out->size() - used < 64) out->resize(out->size() + 65536);
      stream_.next_out = out->data() + used;
      stream_.avail_out = static_cast<uInt>(out->size() - used);
      const int result = deflate(&stream_, flush);
      used = static_cast<size_t>(stream_.next_out - out->data());
      if (result == Z_STREAM_ERROR) throw std::bad_alloc();
      if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0) break;
    }
    out->resize(used);
  }

 private:
  z_stream stream_ = {};
};

// Adaptive: a strip whose first kProbeBytes, run-length coded, keep at
// least kNoisyShare of their size is grain or a photograph. There short
// matches cost more than the literals they replace, and the choice is
// between run-length coding (fast) and Z_FILTERED (matches of 6 bytes or
// more) at level 4 with the larger hash table, which is as good as any level
// there (levels 5 to 9 within 0.2 %, some larger, at up to twice the time;
// the default strategy 10 % larger). Which wins depends on the grain:
// measured on photograph-like pictures, run-length coding was 0.5 % smaller
// at a third of the time on 1920 x 1080, and 20 % larger on 8000 x 6000,
// whose fields are smoother. So the same probe is also compressed with
// Z_FILTERED, and the strip with whichever made the probe smaller.
// Levels 1 to 3 take the run-length coding on grain without asking. Other
// strips (drawings, screenshots, smooth fields) get the default strategy at
// the level asked.
constexpr size_t kProbeBytes = 64 * 1024;
constexpr double kNoisyShare = 0.25;
constexpr int kMatchesLevel = 4;

// What one thread works with: the filter's rows and the deflate streams.
struct StripWorker {
  StripWorker(const Image& image, int channels, const PngWriteOptions& options, int level) : filter(image, channels) {
    if (options.strategy != PngStrategy::kAdaptive) {
      plain.reset(new Deflater(level, static_cast<int>(options.strategy)));
      return;
    }
    plain.reset(new Deflater(level, Z_DEFAULT_STRATEGY));
    if (level == 0) return;
    probe.reset(new Deflater(std::min(level, 3), Z_RLE));
    if (level >= 4) matches.reset(new Deflater(kMatchesLevel, Z_FILTERED, 9));
  }
  RowFilter filter;
  std::unique_ptr<Deflater> plain;    // the default strategy, or the one asked for
  std::unique_ptr<Deflater> probe;    // run-length coding
  std::unique_ptr<Deflater> matches;  // Z_FILTERED
  std::vector<uint8_t> dictionary, filtered, probed;
};

void CompressStrip(const PngWriteOptions& options, bool last, Strip* strip, StripWorker* worker) {
  RowFilter& filter = worker->filter;
  const size_t rowBytes = filter.filteredBytes();
  worker->dictionary.clear();
  if (options.primeStrips && strip->first > 0) {
    const uint32_t before = static_cast<uint32_t>(std::min<size_t>(strip->first, (kWindow + rowBytes - 1) / rowBytes));
    for (uint32_t row = strip->first - before; row < strip->first; ++row) {
      const uint8_t* filtered = filter.Filter(row);
      worker->dictionary.insert(worker->dictionary.end(), filtered, filtered + rowBytes);
    }
    if (worker->dictionary.size() > kWindow) {
      worker->dictionary.erase(worker->dictionary.begin(), worker->dictionary.end() - kWindow);
    }
  }
  std::vector<uint8_t>& filtered = worker->filtered;
  filtered.resize(rowBytes * strip->rows);
  for (uint32_t k = 0; k < strip->rows; ++k) {
    memcpy(filtered.data() + k * rowBytes, filter.Filter(strip->first + k), rowBytes);
  }
  strip->filtered = filtered.size();
  strip->adler = adler32_z(adler32(0, nullptr, 0), filtered.data(), filtered.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  Deflater* deflater = worker->plain.get();
  if (worker->probe) {
    const size_t probed = std::min(kProbeBytes, filtered.size());
    worker->probe->Compress(worker->dictionary, filtered.data(), probed, Z_FINISH, &worker->probed);
    if (static_cast<double>(worker->probed.size()) >= kNoisyShare * static_cast<double>(probed)) {
      deflater = worker->probe.get();
      if (worker->matches) {
        const size_t runs = worker->probed.size();
        worker->matches->Compress(worker->dictionary, filtered.data(), probed, Z_FINISH, &worker->probed);
        if (worker->probed.size() <= runs) {
          deflater = worker->matches.get();
        }
      }
    }
  }
  deflater->Compress(worker->dictionary, filtered.data(), filtered.size(), flush, &strip->deflated);
  strip->deflated.shrink_to_fit();
}

// Every strip compressed, on up to `threads` threads, each with its own
// compressors. The calling thread, one of them, moves the progress line as
// the strips get done. Throws std::bad_alloc when memory runs out.
void CompressStrips(const Image& image, int channels, const PngWriteOptions& options, int level,
                    std::vector<Strip>* strips, unsigned threads) {
  std::atomic<uint64_t> rowsDone{0};
  const uint64_t width = static_cast<uint64_t>(image.width), height = static_cast<uint64_t>(image.height);
  std::vector<std::unique_ptr<StripWorker>> workers(threads);
  StripPlan plan;
  plan.parts = strips->size();
  plan.threads = threads;
  plan.work = [&](size_t i, unsigned thread, std::string*) {
    if (!workers[thread]) workers[thread] = std::make_unique<StripWorker>(image, channels, options, level);
    CompressStrip(options, i + 1 == strips->size(), &(*strips)[i], workers[thread].get());
    rowsDone += (*strips)[i].rows;
    return true;
  };
  if (options.progress) plan.beside = [&] { (*options.progress)(rowsDone * width, height * width); };
  std::string why;
  RunStrips(plan, &why);  // its parts fail only by throwing
}

}  // namespace

uint32_t PngStripRows(int32_t width, int channels) {
  const size_t rowBytes = static_cast<size_t>(std::max(width, 1)) * channels + 1;
  return static_cast<uint32_t>(std::max<size_t>(1, kPngStripBytes / rowBytes));
}

bool PngPhysFrom(const Resolution& resolution, uint32_t* x, uint32_t* y, uint8_t* unit) {
  double scale = 1;
  *unit = 1;
  switch (resolution.unit) {
    case Resolution::Unit::kNone: return false;
    case Resolution::Unit::kAspect: *unit = 0; break;
    case Resolution::Unit::kPerInch: scale = 1 / 0.0254; break;
    case Resolution::Unit::kPerCentimetre: scale = 100; break;
    case Resolution::Unit::kPerMetre: break;
  }
  const double across = std::round(resolution.x * scale), down = std::round(resolution.y * scale);
  // pHYs holds unsigned 32-bit numbers; PNG readers expect them below 2^31.
  if (!(across >= 1 && across <= 2147483647.0) || !(down >= 1 && down <= 2147483647.0)) return false;
  *x = static_cast<uint32_t>(across);
  *y = static_cast<uint32_t>(down);
  return true;
}

namespace {

// The rows cut into strips of `stripRows`; an empty picture is one empty strip.
std::vector<Strip> CutIntoStrips(uint32_t height, uint32_t stripRows) {
  std::vector<Strip> strips((std::max<uint32_t>(height, 1) + stripRows - 1) / stripRows);
  for (size_t i = 0; i < strips.size(); ++i) {
    strips[i].first = static_cast<uint32_t>(i * stripRows);
    strips[i].rows = std::min<uint32_t>(stripRows, height - strips[i].first);
  }
  return strips;
}

// The signature, IHDR, the metadata chunks and pHYs.
void AppendHeaderChunks(const Image& image, int channels, const Resolution& resolution,
                        const std::vector<PngChunkData>& chunks, std::vector<uint8_t>* out) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out->insert(out->end(), kSignature, kSignature + 8);
  uint8_t header[13];
  PutBe32(header, static_cast<uint32_t>(image.width));
  PutBe32(header + 4, static_cast<uint32_t>(std::max(image.height, 0)));
  header[8] = 8;                                      // bits per channel
  header[9] = static_cast<uint8_t>(channels == 4 ? 6 : 2);  // RGBA or RGB
  header[10] = header[11] = header[12] = 0;           // deflate, adaptive filtering, no interlace
  AppendChunk(out, "IHDR", header, sizeof header);
  for (const PngChunkData& chunk : chunks) {
    if (chunk.type.size() == 4) AppendChunk(out, chunk.type.c_str(), chunk.data.data(), chunk.data.size());
  }
  uint32_t physX, physY;
  uint8_t physUnit;
  if (PngPhysFrom(resolution, &physX, &physY, &physUnit)) {
    uint8_t phys[9];
    PutBe32(phys, physX);
    PutBe32(phys + 4, physY);
    phys[8] = physUnit;
    AppendChunk(out, "pHYs", phys, sizeof phys);
  }
}

// The zlib stream (header, the strips, the combined Adler-32) in IDAT
// chunks of at most kPngIdatMax bytes, the stream's pieces copied in as
// they come and each strip let go once it is in.
void AppendImageData(int level, std::vector<Strip>* strips, std::vector<uint8_t>* out) {
  const uint8_t flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  uint8_t zlibHead[2] = {0x78, static_cast<uint8_t>(flevel << 6)};
  zlibHead[1] |= static_cast<uint8_t>(31 - (zlibHead[0] * 256 + zlibHead[1]) % 31);
  uLong adler = adler32(0, nullptr, 0);
  for (const Strip& strip : *strips) adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filtered));
  uint8_t zlibTail[4];
  PutBe32(zlibTail, static_cast<uint32_t>(adler));

  size_t chunkStart = 0, chunkFill = 0;
  const auto closeChunk = [&] {
    uint8_t* at = out->data() + chunkStart;
    PutBe32(at, static_cast<uint32_t>(chunkFill));
    PutBe32(at + 8 + chunkFill, static_cast<uint32_t>(crc32(0, at + 4, static_cast<uInt>(4 + chunkFill))));
    out->resize(chunkStart + 12 + chunkFill);
    chunkFill = 0;
  };
  const auto put = [&](const uint8_t* data, size_t size) {
    while (size) {
      if (chunkFill == 0) {
        chunkStart = out->size();
        out->resize(chunkStart + 8);
        memcpy(out->data() + chunkStart + 4, "IDAT", 4);
      }
      const size_t take = std::min(size, kPngIdatMax - chunkFill);
      out->insert(out->end(), data, data + take);
      chunkFill += take, data += take, size -= take;
      if (chunkFill == kPngIdatMax) out->resize(out->size() + 4), closeChunk();
    }
  };
  put(zlibHead, 2);
  for (Strip& strip : *strips) {
    put(strip.deflated.data(), strip.deflated.size());
    std::vector<uint8_t>().swap(strip.deflated);
  }
  put(zlibTail, 4);
  if (chunkFill) out->resize(out->size() + 4), closeChunk();
}

}  // namespace

std::vector<uint8_t> WritePng(const Image& image, const Resolution& resolution,
                              const std::vector<PngChunkData>& chunks, const PngWriteOptions& options) {
  const int channels = HasTransparency(image) ? 4 : 3;
  const int level = options.level >= 0 && options.level <= 9 ? options.level : kDefaultPngLevel;
  const uint32_t height = static_cast<uint32_t>(std::max(image.height, 0));
  const uint32_t stripRows = options.rowsPerStrip ? options.rowsPerStrip : PngStripRows(image.width, channels);
  std::vector<Strip> strips = CutIntoStrips(height, stripRows);
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  const size_t perThread = (7 + 2 * size_t{stripRows}) * (static_cast<size_t>(channels) * std::max(image.width, 0) + 1);
  threads = static_cast<unsigned>(std::min({size_t{threads}, strips.size(), std::max<size_t>(1, kPngThreadsMemory / perThread)}));
  CompressStrips(image, channels, options, level, &strips, threads);

  size_t streamSize = 2 + 4;
  for (const Strip& strip : strips) streamSize += strip.deflated.size();
  size_t fileSize = 8 + 25 + 21 + 12 + streamSize + 12 * ((streamSize + kPngIdatMax - 1) / kPngIdatMax);
  for (const PngChunkData& chunk : chunks) fileSize += 12 + chunk.data.size();
  std::vector<uint8_t> out;
  out.reserve(fileSize);
  AppendHeaderChunks(image, channels, resolution, chunks, &out);
  AppendImageData(level, &strips, &out);
  AppendChunk(&out, "IEND", nullptr, 0);
  return out;
}

bool WritePngFile(const WriteRequest& request, std::vector<uint8_t>* bytes, EncodeFindings*, std::string*) {
  PngWriteOptions png;
  png.level = request.options.pngLevel;
  png.threads = request.options.threads;
  png.progress = &request.progress;
  const Metadata* metadata = request.metadata;
  *bytes = WritePng(request.image, request.resolution,
                    metadata ? PngMetadataChunks(*metadata) : std::vector<PngChunkData>{}, png);
  return true;
}
