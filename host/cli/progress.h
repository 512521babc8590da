// The progress line of a long filter run, driven by the plug-in's own row
// calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Images of this many pixels or more show progress by default on a terminal.
constexpr uint64_t kProgressPixels = 16ull * 1000 * 1000;

// Whether to show progress: -q silences it, --progress forces it, otherwise
// it shows for large images when stderr is a terminal.
bool ShouldShowProgress(bool quiet, bool forced, bool stderrIsTerminal, uint64_t pixels);

// "name: 2400 / 6000 rows (40%)".
std::string ProgressText(const std::string& name, int32_t rowsDone, int32_t height);

// Redraws are limited to about a hundred per image: true when `rowsDone`
// starts a new step of height / 100 rows (and for the last row).
bool IsProgressStep(int32_t rowsDone, int32_t height);

// "0:07", "12:34", "1:02:03" from whole seconds.
std::string DurationText(int64_t seconds);

// "12 / 64  photo012.png  0:05, about 0:21 left": images finished of all,
// the image now with the plug-in, the time so far and what remains at the
// pace so far (left out until one image is done).
std::string BatchProgressText(size_t done, size_t total, const std::string& current, double elapsedSeconds);

// "searching photos: 1200 folders, 3400 images  0:05": a folder INPUT's
// walk with -r so far.
std::string WalkProgressText(const std::string& input, size_t folders, size_t images, double elapsedSeconds);

// The stages of one image, as its progress line names them.
enum class Stage { kReading, kGrid, kWriting };

// "photo.png: reading 40 %  0:03": the stage one long image is in, how far
// it is, and the time since the image was started.
std::string StageProgressText(const std::string& name, Stage stage, int percent, double elapsedSeconds);

// What became of the images of a run with -d.
struct BatchCounts {
  size_t written = 0, failed = 0;
  size_t skipped = 0;  // the output exists (no -y)
  size_t earlier = 0;  // the input is an earlier run's output (--suffix)
  size_t stopped = 0, notStarted = 0;  // after an interruption: in work, never started
  // Inputs whose format this build does not read (counted apart from the
  // failures): how many of each, by the format's title ("HEIC").
  std::map<std::string, size_t> notRead;
  size_t present = 0;  // the output exists, and -n takes it as done
};

// "28 written, 20 already there, 1 failed, 2 not read (HEIC), 1 skipped
// (exists), 2 skipped (an earlier output)", "3 not read (2 HEIC, 1 AVIF)";
// the parts that are zero left out, except the count written.
// After an interruption, the images stopped while in work and those never
// started follow.
std::string BatchSummary(const BatchCounts& counts);
