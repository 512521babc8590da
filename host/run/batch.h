// The portable half of a batch run: which files a folder or a pattern
// names, what each output is called, and the words of the progress line
// and the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/images/output_format.h"

// Whether the last part of a path holds a * or a ?.
bool HasWildcard(const std::string& path);

// Whether `name` matches `pattern`, where * stands for any run of
// characters and ? for one (a whole UTF-8 character). ASCII letters match
// in either case, as the file system takes them; the caller folds the case
// of other letters before asking.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// Whether a file found in a folder given as an input is taken as an image:
// by its extension, any case (those the host reads: .png .jpg .jpeg .jpe
// .jfif .bmp .dib .gif .tif .tiff).
bool IsImageFileName(const std::string& name);

// The name an input's output takes in the output folder. With a --format,
// the input's base name with that format's extension (its own extension is
// kept when it already means that format); without one, the input's own
// name, when its extension is a format the host writes. Nothing otherwise.
std::optional<std::string> BatchOutputName(const std::string& inputFileName, std::optional<OutputFormat> format);

// The first two positions whose keys are equal, or nothing.
std::optional<std::pair<size_t, size_t>> FirstDuplicate(const std::vector<std::string>& keys);

// "0:07", "12:34", "1:02:03" from whole seconds.
std::string DurationText(int64_t seconds);

// "12 / 64  photo012.png  0:05, about 0:21 left": images finished of all,
// the image now with the plug-in, the time so far and what remains at the
// pace so far (left out until one image is done).
std::string BatchProgressText(size_t done, size_t total, const std::string& current, double elapsedSeconds);

// "28 written, 1 failed, 1 skipped (exists)"; the parts that are zero left
// out, except the count written.
std::string BatchSummary(size_t written, size_t failed, size_t skipped);
