// The host's JPEG reader on real files: libjpeg's one pass (as djpeg decodes,
// on one thread, into the host's picture), the reader as qrlhost calls it,
// and what the decoding in pieces is made of (the walk that finds the
// restart intervals, the picture's allocation), side by side in one run.
//
//   jpeg_decode_bench [--repetitions R] FILE.jpg...
//
// The configurations are interleaved within each repetition (default 7);
// the table gives each file's median wall time of each and its ratio to
// the one pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/images/container.h"
#include "host/images/decoded_image.h"
#include "host/images/jpeg_pieces.h"
#include "host/images/jpeg_reader.h"
#include "tests/support/jpeg_one_pass.h"

namespace {

struct Configuration {
  const char* name;
  std::function<bool(const std::vector<uint8_t>&)> run;
  std::vector<double> seconds = {};
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BenchFile(const std::string& path, int repetitions) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JpegRestartLayout layout;
  const bool restarts = FindJpegRestartLayout(file.data(), file.size(), uint64_t{1} << 32, &layout);
  std::vector<Configuration> configurations = {
      {"libjpeg, one pass", [](const std::vector<uint8_t>& f) {
         Image image;
         return jpeg_one_pass::Decode(f.data(), f.size(), uint64_t{1} << 32, &image);
       }},
      {"the reader", [](const std::vector<uint8_t>& f) {
         DecodedImage decoded;
         std::string why;
         decoded.container = ScanContainer(f.data(), f.size());
         return ReadJpeg({f.data(), f.size(), uint64_t{1} << 32, StageProgress()}, &decoded, &why);
       }},
      {"  its walk to the restart markers", [](const std::vector<uint8_t>& f) {
         JpegRestartLayout found;
         FindJpegRestartLayout(f.data(), f.size(), uint64_t{1} << 32, &found);
         return true;
       }},
      {"  the picture's allocation", [&layout](const std::vector<uint8_t>&) {
         Image image;
         std::string why;
         return AllocateDecoded(&image, std::max(layout.width, 1u), std::max(layout.height, 1u), false, &why);
       }},
  };
  for (int rep = 0; rep < repetitions; ++rep) {
    for (Configuration& c : configurations) {
      const auto start = std::chrono::steady_clock::now();
      if (!c.run(file)) {
        fprintf(stderr, "%s: %s failed\n", path.c_str(), c.name);
        exit(1);
      }
      c.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  printf("%s (%zu bytes, %s; %u processors), median of %d:\n", path.c_str(), file.size(),
         restarts ? ("restart intervals of " + std::to_string(layout.interval) + " MCUs").c_str() : "no restart markers",
         std::thread::hardware_concurrency(), repetitions);
  const double onePass = Median(configurations[0].seconds);
  for (const Configuration& c : configurations) {
    printf("  %-34s %8.4f s  %5.2f x the one pass\n", c.name, Median(c.seconds), Median(c.seconds) / onePass);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 7, first = 1;
  if (argc > 2 && strcmp(argv[1], "--repetitions") == 0) repetitions = atoi(argv[2]), first = 3;
  if (first >= argc || repetitions < 1) {
    fprintf(stderr, "usage: jpeg_decode_bench [--repetitions R] FILE.jpg...\n");
    return 2;
  }
  for (int i = first; i < argc; ++i) BenchFile(argv[i], repetitions);
  return 0;
}
