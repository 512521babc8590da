// Helpers of the tests that make settings files and the folders they lie in:
// settings files as bytes, folders whose path has an exact length, and a file
// held open by another handle.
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

// Sets or clears the file's FILE_ATTRIBUTE_READONLY; false when it cannot.
bool SetReadOnly(const std::string& path, bool readOnly);

// A small deterministic generator for test content.
uint32_t NextTestNoise(uint32_t* state);
