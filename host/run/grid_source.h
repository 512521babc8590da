// Words for -v: the grid a run uses and where each part of it came from.
#pragma once

#include <string>
#include <vector>

#include "host/cli/grid_options.h"
#include "settings/settings.h"

// "16 × 16, black, solid" / "8 × 20, #FF8000, dotted".
std::string DescribeGrid(const FilterSettings& settings);

// Where the grid came from, in order of precedence: the flags that were
// given, the --settings file, the settings folder's file (each as named, or
// empty when there is none) and the defaults beneath, left out when a whole
// 24-byte file covers them. "--cell, then --settings my.dat, then the
// defaults".
std::string DescribeGridSource(const GridFlags& flags, const std::string& settingsFile, size_t settingsFileSize,
                               const std::string& folderFile, size_t folderFileSize);
