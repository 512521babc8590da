/*
 * Lays the two settings files and the flags over the defaults, and puts into words where the
 * result came from and which file values are odd. MergeSettings decides the values;
 * DescribeGridSource and UsesSavedSettings work from the flags and the files' presence and sizes,
 * so the three have to keep the same precedence. SettingsFileWarnings merges again and lays each
 * odd value at the door of the file that gave it. Nothing here reads a file: callers pass the
 * bytes and sizes.
 */
#include "host/run/grid_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/images/image.h"

FilterSettings MergeSettings(const GridFlags& flags, const std::vector<uint8_t>* settingsFile,
                             const std::vector<uint8_t>* folderFile) {
  FilterSettings settings = kDefaultSettings;
  // Lowest precedence first, so that what is laid later wins: the folder's file, the --settings
  // file, then the flags below. With a 12-byte --settings file over a whole folder file, the
  // colour is the former's, while the cell size and dotted stay the latter's.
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

std::string DescribeGrid(const FilterSettings& settings) {
  // The low byte is what counts of each channel, as in ChannelWords: a stored 300 shows as 44, and
  // -1 as 255.
  const int red = settings.red & 0xFF, green = settings.green & 0xFF, blue = settings.blue & 0xFF;
  std::string colour;
  if (red == 0 && green == 0 && blue == 0) {
    colour = "black";
  } else if (red == 255 && green == 255 && blue == 255) {
    colour = "white";
  } else {
    // Room for seven characters and the ending NUL; the masks above keep each channel to two
    // digits.
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    colour = text;
  }
  return SizeText(settings.cellWidth, settings.cellHeight) + ", " + colour +
         ", " + (settings.dotted ? "dotted" : "solid");
}

bool UsesSavedSettings(const GridFlags& flags, bool haveSettingsFile, size_t settingsFileSize, bool haveFolderFile) {
  const bool flagsCover = flags.cell && flags.colour && flags.dotted;
  // A --settings file of 24 bytes or more hides the folder's file; a shorter one leaves its tail
  // showing, unless all three flags are given.
  return haveFolderFile && !flagsCover && !(haveSettingsFile && settingsFileSize >= kSettingsFileSize);
}

std::string DescribeGridSource(const GridFlags& flags, const std::string& settingsFile, size_t settingsFileSize,
                               const std::string& folderFile, size_t folderFileSize) {
  std::vector<std::string> parts;
  std::string named;
  if (flags.cell) named += " --cell";
  if (flags.colour) named += " --colour";
  if (flags.dotted) named += *flags.dotted ? " --dotted" : " --solid";
  if (!named.empty()) parts.push_back(named.substr(1));
  // Once the sources so far cover the whole grid, those beneath are left out. With --cell and a
  // 4-byte --settings file over a 24-byte folder file, all three are named and the defaults are
  // not.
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

namespace {

// The words about one spacing the dialog would not have written, or "".
std::string SpacingWords(const char* name, const char* line, int32_t value) {
  const std::string said = std::string("cell ") + name + " " + std::to_string(value);
  // Widened first, because the magnitude of the lowest int32_t does not fit in an int32_t.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
  if (magnitude == 1) return said + " paints every pixel";
  if (magnitude == 0) return said + " draws one line only, at " + line + " 0";
  std::string words;
  if (value < 0) words = said + " is drawn as " + std::to_string(magnitude);
  // Both remarks can apply: width -300 gives "cell width -300 is drawn as 300, beyond the dialog's
  // 2 to 256", while -8 gives the first part alone and 300 the second.
  if (magnitude > kMaxSpacing) {
    words += (words.empty() ? said + " is" : ",") + " beyond the dialog's " + std::to_string(kMinSpacing) + " to " +
             std::to_string(kMaxSpacing);
  }
  return words;
}

std::string ChannelWords(const char* name, int32_t value) {
  if (value >= 0 && value <= 255) return "";
  return std::string(name) + " " + std::to_string(value) + " is taken as " + std::to_string(value & 0xFF) +
         " (its low byte)";
}

}  // namespace

std::vector<std::string> SettingsFileWarnings(const GridFlags& flags, const SettingsFileRead* settingsFile,
                                              const SettingsFileRead* folderFile) {
  // The warnings speak of merged values, since a short file can give just the first bytes of a
  // number and the layer beneath the rest.
  const FilterSettings merged = MergeSettings(flags, settingsFile ? &settingsFile->bytes : nullptr,
                                              folderFile ? &folderFile->bytes : nullptr);
  // Which file each of the six fields comes from: the first in precedence
  // that holds a byte of it, unless a flag gives it.
  const bool flagged[6] = {flags.colour.has_value(), flags.colour.has_value(), flags.colour.has_value(),
                           flags.cell.has_value(),   flags.cell.has_value(),   flags.dotted.has_value()};
  std::vector<std::string> warnings;
  for (const SettingsFileRead* file : {settingsFile, folderFile}) {
    if (file == nullptr) continue;
    std::vector<std::string> words;
    if (file->size > kSettingsFileSize) {
      words.push_back(std::to_string(file->size) + " bytes, " + std::to_string(kSettingsFileSize) +
                      " expected (the plug-in reads the first " + std::to_string(kSettingsFileSize) + ")");
    } else if (file->size < kSettingsFileSize) {
      words.push_back(std::to_string(file->size) + " bytes, " + std::to_string(kSettingsFileSize) +
                      " expected (the plug-in lays them over the first " + std::to_string(file->size) + " of " +
                      std::to_string(kSettingsFileSize) + ")");
    }
    // True if the value comes from this file: no flag gives it and, for the folder's file, the
    // --settings file holds no byte of it. Fields are four bytes each, so a 13-byte file holds
    // field 3 (13 > 12) but not field 4 (13 < 16).
    const auto gives = [&](size_t field) {
      if (flagged[field]) return false;
      const auto holds = [field](const SettingsFileRead* f) { return f != nullptr && f->bytes.size() > 4 * field; };
      return holds(file) && (file == settingsFile || !holds(settingsFile));
    };
    const std::string spelled[] = {
        gives(0) ? ChannelWords("red", merged.red) : "",
        gives(1) ? ChannelWords("green", merged.green) : "",
        gives(2) ? ChannelWords("blue", merged.blue) : "",
        gives(3) ? SpacingWords("width", "column", merged.cellWidth) : "",
        gives(4) ? SpacingWords("height", "row", merged.cellHeight) : "",
    };
    for (const std::string& said : spelled) {
      if (!said.empty()) words.push_back(said);
    }
    if (words.empty()) continue;
    std::string line = file->name + ":";
    for (size_t i = 0; i < words.size(); ++i) line += (i ? "; " : " ") + words[i];
    warnings.push_back(line);
  }
  return warnings;
}
