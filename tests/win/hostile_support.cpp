#include "hostile_support.h"

std::vector<uint8_t> SettingsFileBytes(const FilterSettings& settings) {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
  return std::vector<uint8_t>(bytes, bytes + sizeof bytes);
}

std::string MakeFolderOfLength(const std::string& base, size_t length, char letter) {
  // One folder level: its name fills what base leaves, less the backslash.
  if (base.empty() || length < base.size() + 2 || length - base.size() - 1 > 250) return std::string();
  const std::string folder = base + std::string(length - base.size() - 1, letter) + "\\";
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::string();
  return folder;
}

HANDLE LockExclusively(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesA(path.c_str(), changed != 0 ? changed : FILE_ATTRIBUTE_NORMAL) != 0;
}

uint32_t NextTestNoise(uint32_t* state) {
  uint32_t x = *state ? *state : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}
