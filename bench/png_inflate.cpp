// The reference figure for the PNG decode stage: how long zlib takes to
// inflate a PNG's image data (every IDAT joined, into one buffer of the
// whole filtered picture, zlib's fastest way), beside libdeflate's
// whole-buffer inflate of the same bytes and the host's own PNG reader
// (libspng row by row into the 3-byte picture), all native, one thread.
//
//   png_inflate FILE [--repetitions R]
//
// Prints the median of R runs (default 5) of each, and a line that
// bench/large_png_bench reads:  "zlib_inflate_seconds S".
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/images/container.h"
#include "host/images/png_reader.h"

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The joined IDAT data, and the size of the filtered picture it inflates to.
bool ImageData(const std::vector<uint8_t>& png, std::vector<uint8_t>* data, size_t* filtered) {
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  if (png.size() < 33 || memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
  const uint32_t width = Be32(&png[16]), height = Be32(&png[20]);
  const int depth = png[24], channels = kChannels[png[25] % 7];
  if (png[28] != 0) return false;  // the figure is for pictures without Adam7
  *filtered = height * (1 + (static_cast<size_t>(width) * channels * depth + 7) / 8);
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Be32(&png[at]);
    if (png.size() - at - 12 < length) return false;
    if (memcmp(&png[at + 4], "IDAT", 4) == 0) data->insert(data->end(), &png[at + 8], &png[at + 8] + length);
    at += 12 + static_cast<size_t>(length);
  }
  return !data->empty();
}

template <typename Work>
double Median(int repetitions, Work work) {
  std::vector<double> seconds;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
      fprintf(stderr, "png_inflate: a run failed\n");
      exit(1);
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--repetitions") == 0)) {
    fprintf(stderr, "usage: png_inflate FILE [--repetitions R]\n");
    return 2;
  }
  const int repetitions = argc == 4 ? std::max(1, atoi(argv[3])) : 5;
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> data;
  size_t filtered = 0;
  if (!ImageData(png, &data, &filtered)) {
    fprintf(stderr, "png_inflate: %s is not a PNG without Adam7\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> out(filtered, 1);
  const double zlibSeconds = Median(repetitions, [&] {
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = data.data();
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.total_out == out.size();
  });
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  const double deflateSeconds = Median(repetitions, [&] {
    size_t got = 0;
    return libdeflate_zlib_decompress(decompressor, data.data(), data.size(), out.data(), out.size(), &got) ==
               LIBDEFLATE_SUCCESS && got == out.size();
  });
  libdeflate_free_decompressor(decompressor);
  std::vector<uint8_t>().swap(out);
  const double readerSeconds = Median(repetitions, [&] {
    DecodedImage decoded;
    std::string why;
    decoded.container = ScanContainer(png.data(), png.size());
    const bool ok = ReadPng({png.data(), png.size(), uint64_t{1} << 32, StageProgress()}, &decoded, &why);
    if (!ok) fprintf(stderr, "png_inflate: %s\n", why.c_str());
    return ok;
  });
  printf("%s: %zu bytes of image data inflating to %zu, median of %d runs\n", argv[1], data.size(), filtered,
         repetitions);
  printf("  zlib inflate %.3f s, libdeflate %.3f s (%.2f x zlib), host reader (scan and decode) %.3f s (%.2f x zlib)\n",
         zlibSeconds, deflateSeconds, deflateSeconds / zlibSeconds, readerSeconds, readerSeconds / zlibSeconds);
  printf("zlib_inflate_seconds %.3f\n", zlibSeconds);
  return 0;
}
