#include "host/run/grid_source.h"

#include <cstdio>

std::string DescribeGrid(const FilterSettings& settings) {
  const int red = settings.red & 0xFF, green = settings.green & 0xFF, blue = settings.blue & 0xFF;
  std::string colour;
  if (red == 0 && green == 0 && blue == 0) {
    colour = "black";
  } else if (red == 255 && green == 255 && blue == 255) {
    colour = "white";
  } else {
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    colour = text;
  }
  return std::to_string(settings.cellWidth) + " \xC3\x97 " + std::to_string(settings.cellHeight) + ", " + colour +
         ", " + (settings.dotted ? "dotted" : "solid");
}

std::string DescribeGridSource(const GridFlags& flags, const std::string& settingsFile, size_t settingsFileSize,
                               const std::string& folderFile, size_t folderFileSize) {
  std::vector<std::string> parts;
  std::string named;
  if (flags.cell) named += " --cell";
  if (flags.colour) named += " --colour";
  if (flags.dotted) named += *flags.dotted ? " --dotted" : " --solid";
  if (!named.empty()) parts.push_back(named.substr(1));
  bool covered = flags.cell && flags.colour && flags.dotted;
  if (!covered && !settingsFile.empty()) {
    parts.push_back("--settings " + settingsFile);
    covered = settingsFileSize >= kSettingsFileSize;
  }
  if (!covered && !folderFile.empty()) {
    parts.push_back(folderFile);
    covered = folderFileSize >= kSettingsFileSize;
  }
  if (!covered) parts.push_back("the defaults");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", then ") + part;
  return text;
}
