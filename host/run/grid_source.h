// The grid a run uses: the flags merged over the settings files, and words
// for -v on where each part of it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/grid_options.h"
#include "settings/settings.h"

// The settings the plug-in gets, in order of precedence: the flags, then the
// bytes of the --settings file, then those of the settings file in the
// settings folder, then the plug-in's defaults. A file's bytes are laid over
// what lies beneath the way the plug-in reads a file: a short file replaces
// only the leading bytes, a long one only its first 24. A missing file is
// given as nullptr.
FilterSettings MergeSettings(const GridFlags& flags, const std::vector<uint8_t>* settingsFile,
                             const std::vector<uint8_t>* folderFile);

// The grid of a run, and what is said about it.
struct GridChoice {
  FilterSettings settings = kDefaultSettings;
  std::string source;  // for -v: "--cell, then wz_qrl.dat in C:\editor\"
  std::vector<std::string> warnings;  // what the settings files hold that the dialog would not have written
  bool saved = false;  // the settings folder's file, as the dialog saved it, gives some of the grid
};

// Whether the settings folder's file gives any part of the grid: it exists,
// and neither the flags nor a whole --settings file cover it all.
bool UsesSavedSettings(const GridFlags& flags, bool haveSettingsFile, size_t settingsFileSize, bool haveFolderFile);

// "16 × 16, black, solid" / "8 × 20, #FF8000, dotted".
std::string DescribeGrid(const FilterSettings& settings);

// Where the grid came from, in order of precedence: the flags that were
// given, the --settings file, the settings folder's file (each as named, or
// empty when there is none) and the defaults beneath, left out when a whole
// 24-byte file covers them. "--cell, then --settings my.dat, then the
// defaults".
std::string DescribeGridSource(const GridFlags& flags, const std::string& settingsFile, size_t settingsFileSize,
                               const std::string& folderFile, size_t folderFileSize);

// A settings file as read: its name in messages ("--settings my.dat",
// "wz_qrl.dat in C:\editor\"), its size on the disk and its first bytes
// (at most 24).
struct SettingsFileRead {
  std::string name;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
};

// What the editor's dialog would never have written, in one warning per
// file (`settingsFile` over `folderFile`; either may be null): a size other
// than 24 bytes, and each value the plug-in gets from that file, the flags
// not covering it, that lies outside the dialog's ranges ("cell width 1
// paints every pixel", "red 300 is taken as 44 (its low byte)"). The
// plug-in is still handed those bytes, as the editor would hand them.
std::vector<std::string> SettingsFileWarnings(const GridFlags& flags, const SettingsFileRead* settingsFile,
                                              const SettingsFileRead* folderFile);
