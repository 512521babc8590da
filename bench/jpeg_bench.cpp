// The host's JPEG writer on one real picture: the picture in one piece (as
// libjpeg encodes it alone, on one thread), in strips on one thread (as
// each image of a batch is written) and in strips on every processor, side
// by side in one run, for each subsampling.
//
//   jpeg_bench [--repetitions R] [--quality Q] [--out DIR] FILE.png
//
// The configurations are interleaved within each repetition (default 5);
// the table gives the median wall time of one encode, the processor time
// of the process over it, the file's size, the ratios to the picture in one
// piece, and the most memory one encode took besides the picture (the rise
// of the process's peak resident size over it, the file included) against
// the picture's 24-bit frame. With --out, each configuration's file is written to DIR
// (NAME.jpg), for an independent decoder to compare.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "host/images/jpeg_writer.h"

namespace {

double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The process's resident size and its peak, in bytes, from
// /proc/self/status.
uint64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line[length] == ':') return strtoull(line.c_str() + length + 1, nullptr, 10) << 10;
  }
  return 0;
}

// The peak resident size started again from the present size (Linux 4.0 on).
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Config {
  std::string name;  // also the file's name under --out
  ChromaSubsampling subsampling;
  unsigned threads;
  uint32_t mcuRowsPerStrip;  // UINT32_MAX: the picture in one piece
};

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 5, quality = 95;
  std::string file, out;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--repetitions") && i + 1 < argc) {
      repetitions = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--quality") && i + 1 < argc) {
      quality = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
      out = argv[++i];
    } else {
      file = argv[i];
    }
  }
  if (file.empty() || repetitions < 1) {
    fprintf(stderr, "usage: jpeg_bench [--repetitions R] [--quality Q] [--out DIR] FILE.png\n");
    return 2;
  }
  int width, height, channels;
  uint8_t* rgb = stbi_load(file.c_str(), &width, &height, &channels, 3);
  if (!rgb) {
    fprintf(stderr, "jpeg_bench: cannot read %s: %s\n", file.c_str(), stbi_failure_reason());
    return 1;
  }
  Image image;
  ResizeImage(&image, width, height);
  for (size_t i = 0; i < image.Pixels(); ++i) {
    image.bgr[3 * i] = rgb[3 * i + 2], image.bgr[3 * i + 1] = rgb[3 * i + 1], image.bgr[3 * i + 2] = rgb[3 * i];
  }
  stbi_image_free(rgb);

  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const struct {
    const char* name;
    ChromaSubsampling subsampling;
  } kinds[] = {{"444", ChromaSubsampling::k444}, {"420", ChromaSubsampling::k420}};
  std::vector<Config> configs;
  for (const auto& kind : kinds) {
    const std::string k = kind.name;
    configs.push_back({k + "-one-piece", kind.subsampling, 1, UINT32_MAX});
    configs.push_back({k + "-strips-1-thread", kind.subsampling, 1, 0});
    configs.push_back({k + "-strips-" + std::to_string(processors) + "-threads", kind.subsampling, processors, 0});
  }
  // Memory given back when it is freed, so that each encode's peak is its
  // own (glibc otherwise keeps blocks of up to 32 MiB in its heap after the
  // first are freed).
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  const bool peaks = ResetPeak();
  std::vector<std::vector<double>> wall(configs.size()), cpu(configs.size()), rise(configs.size());
  std::vector<std::vector<uint8_t>> files(configs.size());
  for (int rep = 0; rep < repetitions; ++rep) {
    for (size_t k = 0; k < configs.size(); ++k) {
      const size_t c = (k + rep) % configs.size();
      EncodeOptions options;
      options.format = OutputFormat::kJpeg;
      options.jpegQuality = quality;
      options.jpegSubsampling = configs[c].subsampling;
      options.threads = configs[c].threads;
      std::string why;
      std::vector<uint8_t>().swap(files[c]);  // the file's own memory counted too
      malloc_trim(0);
      const uint64_t before = StatusBytes("VmRSS");
      ResetPeak();
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ProcessSeconds();
      if (!WriteJpeg(image, options, {}, {}, StageProgress(), &files[c], &why, configs[c].mcuRowsPerStrip)) {
        fprintf(stderr, "jpeg_bench: %s: %s\n", configs[c].name.c_str(), why.c_str());
        return 1;
      }
      cpu[c].push_back(ProcessSeconds() - cpuStart);
      rise[c].push_back(static_cast<double>(StatusBytes("VmHWM") - std::min(before, StatusBytes("VmHWM"))));
      wall[c].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  printf("%s: %d x %d, quality %d; medians of %d; ratios to the picture in one piece of the same subsampling\n",
         file.c_str(), width, height, quality, repetitions);
  const double frame = 3.0 * width * height;
  printf("  %-22s %12s %8s %9s %9s %9s %9s %8s\n", "configuration", "bytes", "size", "wall s", "cpu s", "speed-up",
         "peak MiB", "/ frame");
  for (size_t c = 0; c < configs.size(); ++c) {
    const size_t whole = c / 3 * 3;
    const double peak = *std::max_element(rise[c].begin(), rise[c].end());
    printf("  %-22s %12zu %8.4f %9.3f %9.3f %8.2fx %9.1f %8.3f\n", configs[c].name.c_str(), files[c].size(),
           static_cast<double>(files[c].size()) / static_cast<double>(files[whole].size()), Median(wall[c]),
           Median(cpu[c]), Median(wall[whole]) / Median(wall[c]), peak / 1048576, peak / frame);
    if (!out.empty()) {
      const std::string path = out + "/" + configs[c].name + ".jpg";
      FILE* f = fopen(path.c_str(), "wb");
      if (!f || fwrite(files[c].data(), 1, files[c].size(), f) != files[c].size() || fclose(f) != 0) {
        fprintf(stderr, "jpeg_bench: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (!peaks) printf("  (no peak memory: /proc/self/clear_refs cannot be written here)\n");
  return 0;
}
