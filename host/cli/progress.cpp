#include "host/cli/progress.h"

bool ShouldShowProgress(bool quiet, bool forced, bool stderrIsTerminal, uint64_t pixels) {
  if (quiet) return false;
  return forced || (stderrIsTerminal && pixels >= kProgressPixels);
}

std::string ProgressText(const std::string& name, int32_t rowsDone, int32_t height) {
  const int64_t percent = height > 0 ? static_cast<int64_t>(rowsDone) * 100 / height : 100;
  return name + ": " + std::to_string(rowsDone) + " / " + std::to_string(height) + " rows (" +
         std::to_string(percent) + "%)";
}

bool IsProgressStep(int32_t rowsDone, int32_t height) {
  const int32_t step = height >= 100 ? height / 100 : 1;
  return rowsDone == height || rowsDone % step == 0;
}
