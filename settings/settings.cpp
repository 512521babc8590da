/*
 * Turns a directory string into the settings file's path, the folder to save in and the folder
 * text shown to the user, and converts the record to and from its 24 bytes. The folder functions
 * share one scan that steps over double-byte characters, so a trail byte equal to a backslash does
 * not end a folder. Results go into the caller's fixed-size buffers, and no state is kept between
 * calls.
 */
#include "settings/settings.h"

#include <cstring>

int BuildSettingsPath(const char* directory, char (&path)[kSettingsPathSize]) {
  path[0] = '\0';
  if (directory == nullptr) return 0;
  const size_t nameLength = sizeof(kSettingsFileName) - 1;
  // Room for the directory: the buffer less the name and the terminating zero.
  const size_t room = kSettingsPathSize - nameLength - 1;
  // Looking one byte past the room is enough to tell a directory that is too long: with 245 bytes
  // of room, a result of 246 means refusal.
  const size_t length = strnlen(directory, room + 1);
  if (length > room) return 0;
  memcpy(path, directory, length);
  memcpy(path + length, kSettingsFileName, nameLength + 1);
  return 1;
}

bool IsLeadByte(const LeadByteRanges& lead, uint8_t byte) {
  for (size_t i = 0; i + 1 < sizeof lead.ranges; i += 2) {
    const uint8_t first = lead.ranges[i];
    const uint8_t last = lead.ranges[i + 1];
    // Without this stop the closing pair of zeros would make byte 0 a lead byte.
    if (first == 0 && last == 0) break;
    if (byte >= first && byte <= last) return true;
  }
  return false;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// One past the last separator among the first `length` bytes, stepping over
// the second byte of every double-byte character.
size_t FolderPartEnd(const char* path, size_t length, const LeadByteRanges& lead) {
  size_t end = 0;
  for (size_t i = 0; i < length; ++i) {
    // A lead byte at the very end has no second half, so it is tested as a single byte and the
    // index stays within the length.
    if (IsLeadByte(lead, static_cast<uint8_t>(path[i])) && i + 1 < length) {
      ++i;
    } else if (IsSeparator(path[i])) {
      end = i + 1;
    }
  }
  return end;
}

// The longest prefix of path[0, length) of at most `room` bytes that ends
// between two characters.
size_t WholeCharacters(const char* path, size_t length, size_t room, const LeadByteRanges& lead) {
  size_t kept = 0;
  while (kept < length) {
    const size_t step = IsLeadByte(lead, static_cast<uint8_t>(path[kept])) && kept + 1 < length ? 2 : 1;
    if (kept + step > room) break;
    kept += step;
  }
  return kept;
}

}  // namespace

size_t FolderPartLength(const char* path, const LeadByteRanges& lead) {
  return FolderPartEnd(path, strlen(path), lead);
}

int SettingsFolderOf(const char* path, char (&folder)[kSettingsPathSize], const LeadByteRanges& lead) {
  folder[0] = '\0';
  const size_t length = strnlen(path, kSettingsPathSize);
  // A result equal to the buffer size means no terminating zero was found in it; below that, the
  // folder and its zero fit.
  if (length >= kSettingsPathSize) return 0;
  const size_t end = FolderPartEnd(path, length, lead);
  if (end == 0) {
    folder[0] = '.';
    folder[1] = '\0';
    return 1;
  }
  memcpy(folder, path, end);
  folder[end] = '\0';
  return 1;
}

void SettingsFolderText(const char* directory, char (&text)[kFolderTextSize], const LeadByteRanges& lead) {
  size_t length = directory == nullptr ? 0 : FolderPartLength(directory, lead);
  if (length == 0) {
    text[0] = '.';
    text[1] = '\0';
    return;
  }
  // "C:\\plug\\" is shown as "C:\\plug"; "C:\\", "C:" and "\\" stay whole. The
  // closing separator is a character of its own here: FolderPartLength
  // ended the folder just behind it.
  const char last = directory[length - 1];
  if ((last == '\\' || last == '/') && length >= 2 && directory[length - 2] != ':') --length;
  static const char kEllipsis[] = "...";
  if (length >= kFolderTextSize) {
    // Leaves 260 bytes for the folder, then three dots and the zero. A double-byte character
    // starting at byte 259 is dropped whole, leaving 259.
    length = WholeCharacters(directory, length, kFolderTextSize - sizeof kEllipsis, lead);
    memcpy(text, directory, length);
    memcpy(text + length, kEllipsis, sizeof kEllipsis);
    return;
  }
  memcpy(text, directory, length);
  text[length] = '\0';
}

void ApplySettingsBytes(FilterSettings* settings, const uint8_t* bytes, size_t count) {
  // The order here is the file's layout and must match the table in EncodeSettings.
  int32_t* fields[6] = {&settings->red,       &settings->green,      &settings->blue,
                        &settings->cellWidth, &settings->cellHeight, &settings->dotted};
  if (count > kSettingsFileSize) count = kSettingsFileSize;
  for (size_t i = 0; i < count; ++i) {
    uint32_t field = static_cast<uint32_t>(*fields[i / 4]);
    const unsigned shift = 8u * (i % 4);
    // Replaces one byte and keeps the others: with 13 bytes, the last being 0x20, a cellWidth of
    // 0x0110 becomes 0x0120.
    field = (field & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[i]) << shift);
    *fields[i / 4] = static_cast<int32_t>(field);
  }
}

void EncodeSettings(const FilterSettings& settings, uint8_t (&bytes)[kSettingsFileSize]) {
  const int32_t fields[6] = {settings.red,       settings.green,      settings.blue,
                             settings.cellWidth, settings.cellHeight, settings.dotted};
  for (size_t i = 0; i < kSettingsFileSize; ++i) {
    // A cellWidth of 256 gives bytes 12 to 15 as 0, 1, 0, 0, whatever the machine's byte order.
    bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(fields[i / 4]) >> (8u * (i % 4)));
  }
}
