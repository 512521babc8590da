// The grid filter over whole images, as a host drives it: for every row the
// host's reader copies the row into the row buffer, the filter paints it and
// the host's writer copies it back. For each image and grid these passes:
//   floor       the reader and the writer alone (what no filter can beat)
//   least work  the floor plus the least a painter could do (grid_least_work.h)
//   sse2, avx2  the floor plus the plug-in's painter with its dense rows on
//               that path (avx2 only where the processor has it)
//   per-pixel   the floor plus the per-pixel rule (IsGridPixel for each pixel)
// All run in the same iteration, side by side; the counters give each pass's
// time and its ratio to the floor, and so does the summary.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/grid_least_work.h"
#include "plugin/grid.h"
#include "settings/settings.h"

// The host's two row callbacks, reached through cells as FilterProc reaches
// them; outside any anonymous namespace so that the calls stay indirect.
typedef int32_t (*RowCallback)(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t fifth);
RowCallback g_readerCell = nullptr;
RowCallback g_writerCell = nullptr;

namespace {

struct ImageSize {
  int32_t width;
  int32_t height;
};

struct GridMode {
  const char* name;
  int32_t cellWidth;
  int32_t cellHeight;
  int32_t dotted;
};

// The passes compared with the floor, in the order of the first iteration.
enum Pass { kFloor, kLeastWork, kSse2, kAvx2, kPerPixel, kPassCount };
constexpr const char* kPassKeys[kPassCount] = {"floor", "least_work", "sse2", "avx2", "per_pixel"};

constexpr ImageSize kSizes[] = {{1920, 1080}, {8192, 8192}};
constexpr GridMode kModes[] = {
    {"16x16 solid", 16, 16, 0},
    {"16x16 dotted", 16, 16, 1},
    {"2x2 dotted", 2, 2, 1},
};

// The host's image: rows of 3-byte pixels, one after the other.
struct HostImage {
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> pixels;
};
HostImage g_images[std::size(kSizes)];
HostImage* g_image = nullptr;

int32_t ReadRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  memcpy(buffer, g_image->pixels.get() + static_cast<size_t>(row) * g_image->stride + 3 * static_cast<size_t>(first),
         3 * static_cast<size_t>(last - first + 1));
  return 1;
}

int32_t WriteRow(int32_t row, int32_t first, int32_t last, uint8_t* buffer, int32_t) {
  memcpy(g_image->pixels.get() + static_cast<size_t>(row) * g_image->stride + 3 * static_cast<size_t>(first), buffer,
         3 * static_cast<size_t>(last - first + 1));
  return 1;
}

// Makes the host's image the one of this size, allocated and touched the
// first time the size is used and kept for the rest of the run.
void UseImage(size_t sizeIndex) {
  g_image = &g_images[sizeIndex];
  if (g_image->pixels) return;
  const ImageSize size = kSizes[sizeIndex];
  g_image->width = size.width;
  g_image->height = size.height;
  g_image->stride = 3 * static_cast<size_t>(size.width);
  const size_t bytes = g_image->stride * static_cast<size_t>(size.height);
  g_image->pixels.reset(new uint8_t[bytes]);
  for (size_t i = 0; i < bytes; ++i) g_image->pixels[i] = static_cast<uint8_t>(i * 131 + 7);
}

// The per-pixel rule, as a painter that asks IsGridPixel for every pixel.
__attribute__((noinline)) void PaintPerPixel(uint8_t* row, int32_t width, int32_t y, const FilterSettings& s) {
  for (int32_t x = 0; x < width; ++x) {
    if (!IsGridPixel(x, y, s)) continue;
    uint8_t* pixel = row + 3 * static_cast<size_t>(x);
    pixel[0] = static_cast<uint8_t>(s.blue);
    pixel[1] = static_cast<uint8_t>(s.green);
    pixel[2] = static_cast<uint8_t>(s.red);
  }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One whole-image pass of the given kind; returns its time in seconds.
double TimePass(Pass pass, const ImageSize& size, const FilterSettings& settings, const LeastWorkPlan& plan,
                uint8_t* buffer) {
  const int32_t width = size.width;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t y = 0; y < size.height; ++y) {
    g_readerCell(y, 0, width - 1, buffer, -1);
    switch (pass) {
      case kLeastWork: PaintLeastWork(plan, buffer, width, y); break;
      case kSse2: PaintGridRowOn(GridPath::kSse2, buffer, width, y, settings); break;
      case kAvx2: PaintGridRowOn(GridPath::kAvx2, buffer, width, y, settings); break;
      case kPerPixel: PaintPerPixel(buffer, width, y, settings); break;
      default: break;
    }
    g_writerCell(y, 0, width - 1, buffer, -1);
  }
  benchmark::ClobberMemory();
  return Seconds(std::chrono::steady_clock::now() - start);
}

// Each iteration runs every pass over the same image: the floor, the least
// work and the painter on each path next to each other, the order turned by
// one each iteration so that no pass always follows the same one, then the
// slow per-pixel pass. The ratios are taken within the repetition, so that
// both sides of a ratio saw the same load. The benchmark's own time is the
// painter on the path PaintGridRow uses.
void GridPasses(benchmark::State& state, size_t sizeIndex, GridMode mode) {
  UseImage(sizeIndex);
  const ImageSize size = kSizes[sizeIndex];
  g_readerCell = ReadRow;
  g_writerCell = WriteRow;
  const FilterSettings settings = {255, 128, 0, mode.cellWidth, mode.cellHeight, mode.dotted};
  LeastWorkPlan plan;
  if (!MakeLeastWorkPlan(ActiveGridPath(), size.width, size.height, settings, &plan)) {
    state.SkipWithError("the grid's painted columns are not evenly spaced");
    return;
  }
  size_t bufferSize = 0;
  RowBufferSize(size.width, &bufferSize);
  std::vector<uint8_t> buffer(bufferSize, 0);
  std::vector<Pass> compared = {kFloor, kLeastWork, kSse2};
  if (GridPathAvailable(GridPath::kAvx2)) compared.push_back(kAvx2);
  const Pass timed = ActiveGridPath() == GridPath::kAvx2 ? kAvx2 : kSse2;
  double total[kPassCount] = {};
  int64_t iteration = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < compared.size(); ++k) {
      const Pass pass = compared[(k + static_cast<size_t>(iteration)) % compared.size()];
      const double t = TimePass(pass, size, settings, plan, buffer.data());
      total[pass] += t;
      if (pass == timed) state.SetIterationTime(t);
    }
    total[kPerPixel] += TimePass(kPerPixel, size, settings, plan, buffer.data());
    ++iteration;
  }
  const double n = static_cast<double>(iteration);
  compared.push_back(kPerPixel);
  for (Pass pass : compared) {
    state.counters[std::string(kPassKeys[pass]) + "_ms"] = total[pass] / n * 1e3;
    state.counters[std::string(kPassKeys[pass]) + "_x"] = total[pass] / total[kFloor];
  }
}

std::string SizeName(ImageSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::string BenchmarkName(ImageSize size, const GridMode& mode) {
  std::string modeName = mode.name;
  for (char& c : modeName) c = c == ' ' ? '_' : c;
  return "grid/" + SizeName(size) + "/" + modeName;
}

void PrintSummary(const CollectingReporter& reporter) {
  printf("\nSummary: grid over whole images, medians over the repetitions (ratios to the floor taken per "
         "repetition; avx2 %s)\n",
         GridPathAvailable(GridPath::kAvx2) ? "available" : "not available on this processor");
  printf("%-10s %-13s %9s %10s %11s %8s %8s\n", "image", "grid", "floor ms", "per-pixel", "least work", "sse2",
         "avx2");
  for (const ImageSize& size : kSizes) {
    for (const GridMode& mode : kModes) {
      const std::string name = BenchmarkName(size, mode);
      if (reporter.Repetitions(name) == 0) continue;
      printf("%-10s %-13s %9.3f %9.2fx %10.3fx %7.3fx", SizeName(size).c_str(), mode.name,
             reporter.Counter(name, "floor_ms"), reporter.Counter(name, "per_pixel_x"),
             reporter.Counter(name, "least_work_x"), reporter.Counter(name, "sse2_x"));
      if (GridPathAvailable(GridPath::kAvx2)) printf(" %7.3fx\n", reporter.Counter(name, "avx2_x"));
      else printf(" %8s\n", "-");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (size_t sizeIndex = 0; sizeIndex < std::size(kSizes); ++sizeIndex) {
    for (const GridMode& mode : kModes) {
      benchmark::internal::Benchmark* b =
          benchmark::RegisterBenchmark(BenchmarkName(kSizes[sizeIndex], mode).c_str(), GridPasses, sizeIndex, mode)
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime();
      // A large image's iteration (five passes, the per-pixel one about
      // 0.4 s) is long enough on its own: one iteration per repetition.
      if (kSizes[sizeIndex].width * static_cast<int64_t>(kSizes[sizeIndex].height) > 4000000) b->MinTime(0.001);
    }
  }
  CollectingReporter reporter;
  if (RunBenchmarks(argc, argv, &reporter) != 0) return 1;
  PrintSummary(reporter);
  return 0;
}
