#include "host/cli/grid_options.h"

#include <algorithm>
#include <cctype>

namespace {

// A decimal number of at most 9 digits and nothing else; false otherwise.
bool ReadNumber(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

bool ReadSpacing(const std::string& text, const std::string& whole, int32_t* value, std::string* error) {
  if (!ReadNumber(text, value)) {
    *error = "'" + whole + "' is not W or WxH (numbers of pixels)";
    return false;
  }
  if (*value < kMinSpacing || *value > kMaxSpacing) {
    *error = "cell spacing " + text + " is outside " + std::to_string(kMinSpacing) + " to " +
             std::to_string(kMaxSpacing);
    return false;
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseCellSize(const std::string& text, CellSize* cell, std::string* error) {
  static const std::string kTimes = "\xC3\x97";  // ×, as people also write it
  size_t split = std::string::npos;
  size_t splitLength = 1;
  if (const size_t x = text.find_first_of("xX"); x != std::string::npos) {
    split = x;
  } else if (const size_t times = text.find(kTimes); times != std::string::npos) {
    split = times;
    splitLength = kTimes.size();
  }
  if (split == std::string::npos) {
    if (!ReadSpacing(text, text, &cell->width, error)) return false;
    cell->height = cell->width;
    return true;
  }
  return ReadSpacing(text.substr(0, split), text, &cell->width, error) &&
         ReadSpacing(text.substr(split + splitLength), text, &cell->height, error);
}

bool ParseColour(const std::string& text, Rgb* colour, std::string* error) {
  const std::string name = Lower(text);
  if (name == "white") {
    *colour = {255, 255, 255};
    return true;
  }
  if (name == "black") {
    *colour = {0, 0, 0};
    return true;
  }
  if (text.size() == 7 && text[0] == '#') {
    uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
      const int high = HexDigit(text[1 + 2 * i]);
      const int low = HexDigit(text[2 + 2 * i]);
      if (high < 0 || low < 0) break;
      channels[i] = static_cast<uint8_t>(high * 16 + low);
      if (i == 2) {
        *colour = {channels[0], channels[1], channels[2]};
        return true;
      }
    }
  } else if (std::count(text.begin(), text.end(), ',') == 2) {
    const size_t first = text.find(',');
    const size_t second = text.find(',', first + 1);
    const std::string parts[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                  text.substr(second + 1)};
    int32_t values[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) ok = ok && ReadNumber(parts[i], &values[i]) && values[i] <= 255;
    if (ok) {
      *colour = {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
      return true;
    }
    *error = "'" + text + "' is not R,G,B with each channel 0 to 255";
    return false;
  }
  *error = "'" + text + "' is not a colour: use #RRGGBB, R,G,B (0-255 each), white or black";
  return false;
}

FilterSettings MergeSettings(const GridFlags& flags, const std::vector<uint8_t>* settingsFile,
                             const std::vector<uint8_t>* folderFile) {
  FilterSettings settings = kDefaultSettings;
  for (const std::vector<uint8_t>* file : {folderFile, settingsFile}) {
    if (file != nullptr) ApplySettingsBytes(&settings, file->data(), std::min(file->size(), kSettingsFileSize));
  }
  if (flags.cell) {
    settings.cellWidth = flags.cell->width;
    settings.cellHeight = flags.cell->height;
  }
  if (flags.colour) {
    settings.red = flags.colour->red;
    settings.green = flags.colour->green;
    settings.blue = flags.colour->blue;
  }
  if (flags.dotted) settings.dotted = *flags.dotted ? 1 : 0;
  return settings;
}
