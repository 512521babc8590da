// The grid as the command line gives it, and how it is merged with the
// settings files into the 24 bytes the plug-in reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

struct CellSize {
  int32_t width;
  int32_t height;
};

// What the grid flags asked for; an empty field leaves the value to the
// settings files and the defaults.
struct GridFlags {
  std::optional<CellSize> cell;
  std::optional<Rgb> colour;
  std::optional<bool> dotted;
};

// "W" or "WxH" (also "W×H" and "WXH"), each kMinSpacing..kMaxSpacing.
// Returns false and says why in *error.
bool ParseCellSize(const std::string& text, CellSize* cell, std::string* error);

// The forms of a colour that ParseColour reads, as the help and the
// messages name them.
constexpr char kColourForms[] =
    "#RRGGBB, #RGB, R,G,B (0-255 each) or a CSS colour name (white, black, red, teal, rebeccapurple, ...)";

// "#RRGGBB" or "#RGB" (hexadecimal digits, any case), "R,G,B" (0-255 each), or
// one of the 148 colour names of CSS (Color Module Level 4, the grey and gray
// spellings both; any case).
bool ParseColour(const std::string& text, Rgb* colour, std::string* error);

// The settings the plug-in gets, in order of precedence: the flags, then the
// bytes of the --settings file, then those of the settings file in the
// settings folder, then the plug-in's defaults. A file's bytes are laid over
// what lies beneath the way the plug-in reads a file: a short file replaces
// only the leading bytes, a long one only its first 24. A missing file is
// given as nullptr.
FilterSettings MergeSettings(const GridFlags& flags, const std::vector<uint8_t>* settingsFile,
                             const std::vector<uint8_t>* folderFile);
