// What names the inputs of a run give: which files a folder or a pattern
// names, and what each output is called.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/images/format_table.h"

// Whether the last part of a path holds a * or a ?.
bool HasWildcard(const std::string& path);

// Whether `name` matches `pattern`, where * stands for any run of
// characters and ? for one (a whole UTF-8 character). ASCII letters match
// in either case, as the file system takes them; the caller folds the case
// of other letters before asking.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The extensions of the files a folder given as an input yields, without
// their dots: every image format's of the format table, read here or not
// (a file this build does not read is named, never passed over).
std::vector<const char*> ImageExtensions();

// Whether a file found in a folder given as an input is taken as an image:
// by its extension, any case (.png .jpg .jpeg .jpe .jfif .bmp .dib .tif
// .tiff .gif .webp .avif .heic .heif .hif).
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
