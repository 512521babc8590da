// Helpers of the tests that make settings files and the folders they lie in:
// settings files as bytes, folders whose path has an exact length, a file
// held open by another handle, a folder that takes no new file, and the
// message that a failed save shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

// The record as the 24 bytes of its file.
std::vector<uint8_t> SettingsFileBytes(const FilterSettings& settings);

// Creates (if needed) a folder inside `base` (which ends in a backslash)
// whose path, trailing backslash included, is exactly `length` characters,
// filling its name with `letter`. Returns the path, or "" when it cannot be
// made that long under `base` or the folder cannot be created.
std::string MakeFolderOfLength(const std::string& base, size_t length, char letter);

// Opens `path` for reading and writing with share mode 0, as another program
// that holds the file exclusively does. Close it with CloseHandle.
HANDLE LockExclusively(const std::string& path);

// Opens `path` for reading, sharing reading and writing but not deletion, as
// the C runtime's fopen and most programs do. Close it with CloseHandle.
HANDLE HoldSharingReadAndWrite(const std::string& path);

// Sets or clears the file's FILE_ATTRIBUTE_READONLY; false when it cannot.
bool SetReadOnly(const std::string& path, bool readOnly);

// A small deterministic generator for test content.
uint32_t NextTestNoise(uint32_t* state);

// A fresh folder under the Unix /tmp that can be made to take no new file and
// lose none (chattr +i, run on the Unix side, as root; the files in it stay
// writable), as a protected folder whose settings file an installer made
// writable. It lies outside the Wine prefix, so that a test program that dies
// while the folder is immutable blocks no rebuild. The destructor makes it
// mutable again and removes it.
class UnwritableFolder {
 public:
  UnwritableFolder();
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // The folder as a Windows path (on drive Z:) with a trailing backslash;
  // empty when it could not be made.
  const std::string& path() const { return path_; }
  // chattr +i and -i; false when chattr failed.
  bool Lock();
  bool Unlock();

 private:
  bool Chattr(const char* flag);
  std::string unixPath_;
  std::string path_;
  bool locked_ = false;
};

// What the message box after a failed save says for a folder named `folder`
// (code page 932, as the ANSI calls read the box).
std::string UnsavedSettingsMessage(const std::string& folder);
// The same when the temporary file `leftOver` in that folder holds the only
// copy of the new settings.
std::string LeftOverSettingsMessage(const std::string& folder, const std::string& leftOver);
