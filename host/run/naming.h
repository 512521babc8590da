// What names the inputs of a run give: which files a folder or a pattern
// names, and what each output is called.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/images/output_format.h"

// Whether the last part of a path holds a * or a ?.
bool HasWildcard(const std::string& path);

// Whether `name` matches `pattern`, where * stands for any run of
// characters and ? for one (a whole UTF-8 character). ASCII letters match
// in either case, as the file system takes them; the caller folds the case
// of other letters before asking.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The extensions of the files a folder given as an input yields, without
// their dots: those the host reads.
extern const char* const kImageExtensions[12];

// Whether a file found in a folder given as an input is taken as an image:
// by its extension, any case (those the host reads: .png .jpg .jpeg .jpe
// .jfif .bmp .dib .gif .tif .tiff .webp).
bool IsImageFileName(const std::string& name);

// ".png .jpg .jpeg ...", for messages.
std::string ImageExtensionsText();

// The name an input's output takes in the output folder. With a --format,
// the input's base name with that format's extension (its own extension is
// kept when it already means that format); without one, the input's own
// name, when its extension is a format the host writes. Nothing otherwise.
// A `suffix` goes between the base name and the extension.
std::optional<std::string> BatchOutputName(const std::string& inputFileName, std::optional<OutputFormat> format,
                                           const std::string& suffix = std::string());

// The first two positions whose keys are equal, or nothing.
std::optional<std::pair<size_t, size_t>> FirstDuplicate(const std::vector<std::string>& keys);
