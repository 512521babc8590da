// The grid as the command line gives it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour/rgb.h"
#include "settings/settings.h"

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
