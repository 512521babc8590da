/*
 * Builds the awkward surroundings in which the settings code is tested: folder paths of an exact
 * length, files held open or read-only, folders that take no new file, and the messages expected
 * when saving fails. Paths are byte strings in the ANSI code page. The handles returned belong to
 * the caller, and their restrictions last until they are closed. UnwritableFolder relies on Wine,
 * because it sets the immutable flag through the Unix shell.
 */
#include "hostile_support.h"

#include <cstdio>

#include "wine_support.h"

std::vector<uint8_t> SettingsFileBytes(const FilterSettings& settings) {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(settings, bytes);
  return std::vector<uint8_t>(bytes, bytes + sizeof bytes);
}

// The base must end in a backslash. With a base of 5 characters and a length of 20 the name gets
// 14 letters, and the new backslash makes 20. A folder that already exists is accepted, but a file
// of that name is not.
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

HANDLE HoldSharingReadAndWrite(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesA(path.c_str(), changed != 0 ? changed : FILE_ATTRIBUTE_NORMAL) != 0;
}

uint32_t NextTestNoise(uint32_t* state) {
  // Zero would stay zero under these shifts, so it is replaced. The sequence repeats for a given
  // state: 1 is followed by 270369.
  uint32_t x = *state ? *state : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

UnwritableFolder::UnwritableFolder() {
  static unsigned counter = 0;
  char name[96];
  snprintf(name, sizeof name, "/tmp/wzq-unwritable-%lu-%u-%lu/", GetCurrentProcessId(), ++counter, GetTickCount());
  unixPath_ = name;
  std::string path = "Z:" + unixPath_;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (CreateDirectoryA(path.c_str(), nullptr)) path_ = path;
}

UnwritableFolder::~UnwritableFolder() {
  if (path_.empty()) return;
  // The flag must go first, since an immutable folder can't be removed.
  Unlock();
  RemoveTestFolder(path_);
}

bool UnwritableFolder::Chattr(const char* flag) {
  return !path_.empty() && UnixShellAndWait(std::string("chattr ") + flag + " '" + unixPath_ + "'");
}

bool UnwritableFolder::Lock() {
  // A failed second call keeps the earlier lock on record, so the destructor still lifts it.
  locked_ = Chattr("+i") || locked_;
  return locked_;
}

bool UnwritableFolder::Unlock() {
  if (!locked_) return true;
  locked_ = !Chattr("-i");
  return !locked_;
}

namespace {
// UTF-8 text in the ANSI code page.
std::string Ansi(const char* utf8) {
  wchar_t wide[512];
  char ansi[1024];
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512) == 0) return std::string();
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr) == 0) return std::string();
  return ansi;
}
}  // namespace

std::string UnsavedSettingsMessage(const std::string& folder) {
  // Only the fixed text is converted; the folder is already in the ANSI code page.
  return Ansi("設定を保存できませんでした。\nフォルダー「") + folder +
         Ansi("」に wz_qrl.dat を書き込めません。\nこのダイアログで変更した設定は、次回には使われません。");
}

std::string LeftOverSettingsMessage(const std::string& folder, const std::string& leftOver) {
  return Ansi("設定を保存できませんでした。\nフォルダー「") + folder +
         Ansi("」に wz_qrl.dat を書き込めません。\nこのダイアログで変更した設定は、同じフォルダーの「") + leftOver +
         Ansi("」に残っています。名前を wz_qrl.dat に変えると、次回から使われます。");
}
