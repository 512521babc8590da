// Native stand-in for the plug-in's settings file access: the same open,
// create and truncate behaviour with POSIX calls, and the same safe save
// (a temporary file beside the real one, then one rename).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

int LoadSettings(FilterSettings* settings, const char* directory) {
  char path[kSettingsPathSize];
  int fd = -1;
  if (BuildSettingsPath(directory, path)) fd = open(path, O_RDONLY);
  if (fd < 0) {
    *settings = kDefaultSettings;
    return 1;
  }
  uint8_t bytes[kSettingsFileSize];
  size_t count = 0;
  while (count < kSettingsFileSize) {
    const ssize_t got = read(fd, bytes + count, kSettingsFileSize - count);
    if (got <= 0) break;
    count += static_cast<size_t>(got);
  }
  close(fd);
  ApplySettingsBytes(settings, bytes, count);
  return 1;
}

int SaveSettings(const FilterSettings& settings, const char* directory) {
  char path[kSettingsPathSize];
  if (!BuildSettingsPath(directory, path)) return 0;
  // A read-only settings file stays as it is, as creating over it would fail.
  struct stat existing;
  if (stat(path, &existing) == 0 && (existing.st_mode & 0222) == 0) return 0;
  char temporary[kSettingsPathSize + 16];
  snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);
  const int fd = mkstemp(temporary);
  if (fd < 0) return 0;
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
  // mkstemp makes the file private; a settings file has ordinary permissions.
  const bool opened = fchmod(fd, 0644) == 0;
  const bool written = write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  const bool closed = close(fd) == 0;
  if (!opened || !written || !closed || rename(temporary, path) != 0) {
    unlink(temporary);
    return 0;
  }
  return 1;
}
