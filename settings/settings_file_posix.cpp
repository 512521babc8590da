// Native stand-in for the plug-in's settings file access: the same open,
// create and truncate behaviour with POSIX calls, and the same safe save (a
// temporary file beside the real one, flushed, then one rename that keeps the
// old file's permissions), falling back to writing the old file in place
// where the folder takes no new file.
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

namespace {

// Writes the record over the start of an open file, cuts the file behind it
// and flushes it to disk; true when every step worked.
bool WriteWholeFile(int fd, const uint8_t (&bytes)[kSettingsFileSize]) {
  return pwrite(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes) &&
         ftruncate(fd, sizeof bytes) == 0 && fsync(fd) == 0;
}

}  // namespace

int SaveSettings(const FilterSettings& settings, const char* directory) {
  char path[kSettingsPathSize];
  if (!BuildSettingsPath(directory, path)) return 0;
  // A read-only settings file stays as it is, as creating over it would fail;
  // so does one that cannot be opened for writing.
  struct stat existing;
  const bool exists = stat(path, &existing) == 0;
  if (exists && (existing.st_mode & 0222) == 0) return 0;
  const int old = exists ? open(path, O_WRONLY) : -1;
  if (exists && old < 0) return 0;
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);

  char temporary[kSettingsPathSize + 16];
  snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);
  const int fd = mkstemp(temporary);
  if (fd < 0) {
    // The folder takes no new file (an immutable folder, for one): the old
    // file, which takes writing, gets the bytes in place.
    const bool saved = old >= 0 && WriteWholeFile(old, bytes);
    const bool closed = old < 0 || close(old) == 0;
    return saved && closed ? 1 : 0;
  }
  if (old >= 0) close(old);
  // mkstemp makes the file private: it gets the old file's permissions, or
  // those of an ordinary file.
  const bool opened = fchmod(fd, exists ? existing.st_mode & 07777 : 0644) == 0;
  const bool written = WriteWholeFile(fd, bytes);
  const bool closed = close(fd) == 0;
  if (!opened || !written || !closed || rename(temporary, path) != 0) {
    unlink(temporary);
    return 0;
  }
  return 1;
}
