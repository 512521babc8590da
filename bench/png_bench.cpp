// The host's PNG writer on real pictures: file size and time for each zlib
// level and strategy, primed and unprimed strips, and one thread against
// all of them, side by side in one run.
//
//   png_bench [--repetitions R] [--threads N] FILE.png...
//
// Each configuration writes each picture R times (default 3), the
// configurations interleaved within a repetition; the table gives the
// median wall time of one write, the processor time of the process over it
// and the size against the default configuration's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "host/images/png_writer.h"
#include "tests/support/image_bgra.h"

namespace {

// Fields of options that a row does not set keep the values PngWriteOptions starts with, so a row
// measures only what it names.
struct Config {
  std::string name;
  PngWriteOptions options;
};

// This clock adds up the time of all threads in the process, so a write on several threads can
// show more processor seconds than wall seconds.
double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 1, 2, 4, 9 gives 3. At least one value is required.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 3;
  unsigned sweepThreads = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--repetitions") && i + 1 < argc) {
      repetitions = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--threads") && i + 1 < argc) {
      sweepThreads = static_cast<unsigned>(atoi(argv[++i]));
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    fprintf(stderr, "usage: png_bench [--repetitions R] [--threads N] FILE.png...\n");
    return 2;
  }
  // hardware_concurrency may return 0 when the count is unknown; that becomes 1 here.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Config> configs;
  for (int level = 0; level <= 9; ++level) {
    for (const PngStrategy strategy :
         {PngStrategy::kDefault, PngStrategy::kFiltered, PngStrategy::kHuffmanOnly, PngStrategy::kRle}) {
      // Indexed by the strategy's numeric value, so the labels must stay in the order of the
      // PngStrategy enumerators.
      static const char* const kNames[] = {" default", " filtered", " huffman only", " rle"};
      // Level 0 only stores, so a strategy would change nothing. Huffman-only and run-length
      // coding do not search by level, so level 1 stands for the rest. That leaves 1 + 4 + 8 * 2 =
      // 21 rows.
      if (level == 0 && strategy != PngStrategy::kDefault) continue;
      if (level > 1 && (strategy == PngStrategy::kHuffmanOnly || strategy == PngStrategy::kRle)) continue;
      Config config;
      config.name = std::string("level ") + std::to_string(level) + kNames[static_cast<int>(strategy)];
      config.options.level = level;
      config.options.strategy = strategy;
      config.options.threads = sweepThreads;
      configs.push_back(config);
    }
  }
  // No strategy is set here, so these nine rows run with the one PngWriteOptions starts with.
  for (int level = 1; level <= 9; ++level) {
    Config config;
    config.name = "level " + std::to_string(level) + " adaptive";
    config.options.level = level;
    config.options.threads = sweepThreads;
    configs.push_back(config);
  }
  // The level is not set either; the label holds only while PngWriteOptions starts at
  // kDefaultPngLevel.
  Config primed;
  primed.name = "level " + std::to_string(kDefaultPngLevel) + " primed";
  primed.options.primeStrips = true;
  primed.options.threads = sweepThreads;
  configs.push_back(primed);
  Config all;
  all.name = "default, " + std::to_string(processors) + " threads";
  all.options.threads = processors;
  configs.push_back(all);
  // Must stay the last row added: size.back() below takes it as the reference for every ratio.
  Config defaults;
  defaults.name = "default, 1 thread";
  defaults.options.threads = 1;
  configs.push_back(defaults);

  for (const std::string& file : files) {
    int width, height, channels;
    uint8_t* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!rgba) {
      fprintf(stderr, "png_bench: cannot read %s: %s\n", file.c_str(), stbi_failure_reason());
      return 1;
    }
    std::vector<uint8_t> bgra(4 * static_cast<size_t>(width) * height);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      // Swaps red and blue and keeps alpha: the bytes 10, 20, 30, 40 become 30, 20, 10, 40.
      bgra[4 * i] = rgba[4 * i + 2], bgra[4 * i + 1] = rgba[4 * i + 1];
      bgra[4 * i + 2] = rgba[4 * i], bgra[4 * i + 3] = rgba[4 * i + 3];
    }
    const Image image = ImageFromBgra(width, height, bgra);
    stbi_image_free(rgba);
    std::vector<std::vector<double>> wall(configs.size()), cpu(configs.size());
    std::vector<size_t> size(configs.size());
    for (int rep = 0; rep < repetitions; ++rep) {
      for (size_t k = 0; k < configs.size(); ++k) {
        // Each repetition starts one row later and wraps round, so every row still runs once but
        // none keeps the same place, and slow drift of the machine is shared out.
        const size_t c = (k + rep) % configs.size();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        const std::vector<uint8_t> png = WritePng(image, Resolution{}, {}, configs[c].options);
        // Both clocks are read while png is still alive, so freeing it is not timed.
        cpu[c].push_back(ProcessSeconds() - cpuStart);
        wall[c].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Overwritten by each repetition; only the times are kept as samples.
        size[c] = png.size();
      }
    }
    const size_t reference = size.back();
    printf("%s: %d x %d; medians of %d; size relative to the last row\n", file.c_str(), width, height, repetitions);
    printf("  %-26s %12s %8s %9s %9s\n", "configuration", "bytes", "size", "wall s", "cpu s");
    for (size_t c = 0; c < configs.size(); ++c) {
      printf("  %-26s %12zu %8.4f %9.3f %9.3f\n", configs[c].name.c_str(), size[c],
             static_cast<double>(size[c]) / reference, Median(wall[c]), Median(cpu[c]));
    }
    // Shows each picture's table as soon as it is done, even when the output goes to a pipe or
    // file.
    fflush(stdout);
  }
  return 0;
}
