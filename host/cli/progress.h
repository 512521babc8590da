// The progress line of a long filter run, driven by the plug-in's own row
// calls.
#pragma once

#include <cstdint>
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
