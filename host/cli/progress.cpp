/*
 * Builds the texts of progress and summary lines and decides when progress is due. The functions
 * keep no state and print nothing: counts and elapsed seconds come in as arguments and a string or
 * bool goes back. The batch, folder search and stage lines share one duration format.
 */
#include "host/cli/progress.h"

#include <cmath>

// Quiet wins over forced, and forced wins over both the terminal and the size test.
bool ShouldShowProgress(bool quiet, bool forced, bool stderrIsTerminal, uint64_t pixels) {
  if (quiet) return false;
  return forced || (stderrIsTerminal && pixels >= kProgressPixels);
}

std::string ProgressText(const std::string& name, int32_t rowsDone, int32_t height) {
  // Widened before multiplying, since rows times 100 passes the int32_t limit above 21474836 rows.
  // The division rounds down, so 199 of 200 rows is 99%; a height of zero counts as complete.
  const int64_t percent = height > 0 ? static_cast<int64_t>(rowsDone) * 100 / height : 100;
  return name + ": " + std::to_string(rowsDone) + " / " + std::to_string(height) + " rows (" +
         std::to_string(percent) + "%)";
}

bool IsProgressStep(int32_t rowsDone, int32_t height) {
  // About one step per percent. Below 100 rows the step is 1, as a zero would break the remainder.
  const int32_t step = height >= 100 ? height / 100 : 1;
  // The last row needs its own test: 350 rows give a step of 3, which does not divide 350.
  return rowsDone == height || rowsDone % step == 0;
}

// 65 gives "1:05" and 3725 gives "1:02:05"; negative values count as zero.
std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  const auto two = [](int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return hours ? std::to_string(hours) + ":" + two(minutes) + ":" + two(rest) : std::to_string(minutes) + ":" + two(rest);
}

std::string BatchProgressText(size_t done, size_t total, const std::string& current, double elapsedSeconds) {
  std::string text = std::to_string(done) + " / " + std::to_string(total);
  if (!current.empty()) text += "  " + current;
  text += "  " + DurationText(static_cast<int64_t>(elapsedSeconds));
  // Without a finished item there is no average to divide by, and the upper bound keeps the
  // unsigned subtraction from wrapping.
  if (done > 0 && done < total) {
    // For example, 3 of 10 done in 6 seconds is 2 each, so 14 are left.
    const double left = elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
    text += ", about " + DurationText(static_cast<int64_t>(std::ceil(left))) + " left";
  }
  return text;
}

std::string WalkProgressText(const std::string& input, size_t folders, size_t images, double elapsedSeconds) {
  const auto counted = [](size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
  };
  return "searching " + input + ": " + counted(folders, "folder") + ", " + counted(images, "image") + "  " +
         DurationText(static_cast<int64_t>(elapsedSeconds));
}

std::string StageProgressText(const std::string& name, Stage stage, int percent, double elapsedSeconds) {
  // Indexed by the numeric value of Stage, so the words must keep its order, and a new stage needs
  // a word here.
  static const char* const kWords[] = {"reading", "grid", "writing"};
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  return name + ": " + kWords[static_cast<int>(stage)] + " " + std::to_string(percent) + " %  " +
         DurationText(static_cast<int64_t>(elapsedSeconds));
}

// The written count is given even at zero; the others appear only when there is something to
// report.
std::string BatchSummary(const BatchCounts& counts) {
  std::string text = std::to_string(counts.written) + " written";
  if (counts.present) text += ", " + std::to_string(counts.present) + " already there";
  if (counts.failed) text += ", " + std::to_string(counts.failed) + " failed";
  if (!counts.notRead.empty()) {
    size_t all = 0;
    std::string kinds;
    for (const auto& [title, count] : counts.notRead) {
      all += count;
      // A single kind omits its count, which would repeat the total: "3 not read (A)", but "5 not
      // read (3 A, 2 B)".
      kinds += (kinds.empty() ? "" : ", ") + (counts.notRead.size() > 1 ? std::to_string(count) + " " : "") + title;
    }
    text += ", " + std::to_string(all) + " not read (" + kinds + ")";
  }
  if (counts.skipped) text += ", " + std::to_string(counts.skipped) + " skipped (exists)";
  if (counts.earlier) text += ", " + std::to_string(counts.earlier) + " skipped (an earlier output)";
  if (counts.stopped) text += ", " + std::to_string(counts.stopped) + " stopped";
  if (counts.notStarted) text += ", " + std::to_string(counts.notStarted) + " not started";
  return text;
}
