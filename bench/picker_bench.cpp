// The colour picker's gradients, painted as the picker paints them: every line
// of a control rendered into a scratch BgrRow and packed into the surface line
// for a 32-bit or a 16-bit display (the block transfer to the screen is the
// display's work and is left out). One iteration is one full paint of one
// control; the summary gives microseconds per paint.
//
// Sizes: the picker's template gives the disc 60 x 50 dialog units, the value
// bar 10 x 50 and each channel bar 60 x 11. With the dialog's 10-point
// "ＭＳ ゴシック" a dialog unit is about 1.5 pixels across and 1.625 down
// (character cells of 6 x 13 pixels at 96 dpi), so the controls are taken as
// 90 x 81, 15 x 81 and 90 x 18 pixels, and as four times those sizes for a
// large display or a large font.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "picker/picker_geometry.h"
#include "picker/pixel_pack.h"

namespace {

enum Control { kDisc, kValueBar, kChannelBar };
const char* const kControlNames[] = {"disc", "value bar", "channel bar"};

struct ControlSize {
  int32_t width;
  int32_t height;
};

// Template sizes in pixels (see the head of the file), scale 1 and 4.
constexpr ControlSize kTemplateSizes[] = {{90, 81}, {15, 81}, {90, 18}};
constexpr int32_t kScales[] = {1, 4};
constexpr int32_t kDepths[] = {32, 16};

// Channel offsets inside a 32-bit pixel as the probe finds them on a usual
// display (blue, green, red in memory order).
constexpr int32_t kRedOffset = 2;
constexpr int32_t kGreenOffset = 1;
constexpr int32_t kBlueOffset = 0;

// One full paint of a control w x h: each line rendered, then packed.
void PaintControl(Control control, int32_t w, int32_t h, int32_t depth, uint8_t* row, uint8_t* line) {
  for (int32_t y = 0; y < h; ++y) {
    switch (control) {
      case kDisc: RenderDiscRow(row, w, y, h); break;
      case kValueBar: RenderValueBarRow(row, w, y, h); break;
      case kChannelBar: RenderChannelBarRow(row, w, kChannelGreen); break;
    }
    PackRow(depth, line, y, 0, row, PackedPixelCount(0, w - 1), kRedOffset, kGreenOffset, kBlueOffset);
    benchmark::DoNotOptimize(line);
  }
  benchmark::ClobberMemory();
}

ControlSize SizeOf(Control control, int32_t scale) {
  return {kTemplateSizes[control].width * scale, kTemplateSizes[control].height * scale};
}

std::string BenchmarkName(Control control, int32_t scale, int32_t depth) {
  const ControlSize size = SizeOf(control, scale);
  std::string name = kControlNames[control];
  for (char& c : name) c = c == ' ' ? '_' : c;
  return "picker/" + name + "/" + std::to_string(size.width) + "x" + std::to_string(size.height) + "/" +
         std::to_string(depth) + "-bit";
}

void PaintBenchmark(benchmark::State& state, Control control, int32_t scale, int32_t depth) {
  const ControlSize size = SizeOf(control, scale);
  std::vector<uint8_t> row(3 * static_cast<size_t>(size.width));
  std::vector<uint8_t> line(4 * static_cast<size_t>(kSurfaceWidth));
  for (auto _ : state) PaintControl(control, size.width, size.height, depth, row.data(), line.data());
}

void PrintSummary(const CollectingReporter& reporter) {
  printf("\nSummary: colour picker painting, median microseconds per full paint (render + pack)\n");
  printf("%-12s %-9s %9s %9s\n", "control", "pixels", "32-bit", "16-bit");
  for (int32_t scale : kScales) {
    double whole[2] = {0, 0};
    for (Control control : {kDisc, kValueBar, kChannelBar}) {
      const ControlSize size = SizeOf(control, scale);
      double us[2];
      for (int d = 0; d < 2; ++d) us[d] = reporter.Seconds(BenchmarkName(control, scale, kDepths[d])) * 1e6;
      const std::string pixels = std::to_string(size.width) + "x" + std::to_string(size.height);
      printf("%-12s %-9s %9.1f %9.1f\n", kControlNames[control], pixels.c_str(), us[0], us[1]);
      // The picker paints the disc, the value bar and three channel bars.
      const int count = control == kChannelBar ? 3 : 1;
      for (int d = 0; d < 2; ++d) whole[d] += count * us[d];
    }
    printf("%-12s %-9s %9.1f %9.1f\n", "all (1+1+3)", scale == 1 ? "template" : "4x", whole[0], whole[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int32_t scale : kScales) {
    for (Control control : {kDisc, kValueBar, kChannelBar}) {
      for (int32_t depth : kDepths) {
        benchmark::RegisterBenchmark(BenchmarkName(control, scale, depth).c_str(), PaintBenchmark, control, scale,
                                     depth)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
      }
    }
  }
  CollectingReporter reporter;
  if (RunBenchmarks(argc, argv, &reporter) != 0) return 1;
  PrintSummary(reporter);
  return 0;
}
