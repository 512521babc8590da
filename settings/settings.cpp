#include "settings/settings.h"

#include <cstring>

int BuildSettingsPath(const char* directory, char (&path)[kSettingsPathSize]) {
  path[0] = '\0';
  if (directory == nullptr) return 0;
  const size_t nameLength = sizeof(kSettingsFileName) - 1;
  // Room for the directory: the buffer less the name and the terminating zero.
  const size_t room = kSettingsPathSize - nameLength - 1;
  const size_t length = strnlen(directory, room + 1);
  if (length > room) return 0;
  memcpy(path, directory, length);
  memcpy(path + length, kSettingsFileName, nameLength + 1);
  return 1;
}

int SettingsFolderOf(const char* path, char (&folder)[kSettingsPathSize]) {
  folder[0] = '\0';
  const size_t length = strnlen(path, kSettingsPathSize);
  if (length >= kSettingsPathSize) return 0;
  size_t end = 0;  // one past the last separator
  for (size_t i = 0; i < length; ++i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') end = i + 1;
  }
  if (end == 0) {
    folder[0] = '.';
    folder[1] = '\0';
    return 1;
  }
  memcpy(folder, path, end);
  folder[end] = '\0';
  return 1;
}

void ApplySettingsBytes(FilterSettings* settings, const uint8_t* bytes, size_t count) {
  int32_t* fields[6] = {&settings->red,       &settings->green,      &settings->blue,
                        &settings->cellWidth, &settings->cellHeight, &settings->dotted};
  if (count > kSettingsFileSize) count = kSettingsFileSize;
  for (size_t i = 0; i < count; ++i) {
    uint32_t field = static_cast<uint32_t>(*fields[i / 4]);
    const unsigned shift = 8u * (i % 4);
    field = (field & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[i]) << shift);
    *fields[i / 4] = static_cast<int32_t>(field);
  }
}

void EncodeSettings(const FilterSettings& settings, uint8_t (&bytes)[kSettingsFileSize]) {
  const int32_t fields[6] = {settings.red,       settings.green,      settings.blue,
                             settings.cellWidth, settings.cellHeight, settings.dotted};
  for (size_t i = 0; i < kSettingsFileSize; ++i) {
    bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(fields[i / 4]) >> (8u * (i % 4)));
  }
}
