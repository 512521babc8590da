/*
 * Takes leases with LockFileEx on bytes at offset 2^62 and draws the run's token. HoldLease locks
 * one byte and ProbeLease asks for both at once, so a probe fails while either slot is held. The
 * path checks work from open handles, which tell a file from a link to it. The define must precede
 * stdlib.h, which declares rand_s only then.
 */
#define _CRT_RAND_S
#include "host/system/lease_win32.h"

#include <stdlib.h>

namespace {

// The bytes locked, from 2^62: beyond any file's end.
constexpr DWORD kLeaseOffsetHigh = 0x40000000;

bool LockLeaseBytes(HANDLE file, DWORD first, DWORD count, DWORD* error) {
  OVERLAPPED at = {};
  at.Offset = first;
  at.OffsetHigh = kLeaseOffsetHigh;
  // Without LOCKFILE_FAIL_IMMEDIATELY this would wait for a lock held elsewhere; with it the call
  // fails at once with ERROR_LOCK_VIOLATION.
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, count, 0, &at)) return true;
  *error = GetLastError();
  return false;
}

// `path` without the "\\?\" (or "\\?\UNC\") that GetFinalPathNameByHandleW
// puts before it.
std::wstring WithoutLongPrefix(const std::wstring& path) {
  // Tested first because it begins with the shorter prefix too: \\?\UNC\server\share becomes
  // \\server\share, and \\?\C:\Temp becomes C:\Temp.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

uint64_t RunToken() {
  static const uint64_t token = [] {
    unsigned int high = 0, low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
      // No system randomness: the time and the process still make one unlikely to repeat.
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      high = now.dwHighDateTime ^ GetCurrentProcessId();
      low = now.dwLowDateTime;
    }
    // The cast comes first, as a 32-bit value cannot be shifted by 32.
    return static_cast<uint64_t>(high) << 32 | low;
  }();
  return token;
}

bool HoldLease(HANDLE file, int slot, DWORD* error) {
  // *error may be set although the result is true.
  return LockLeaseBytes(file, static_cast<DWORD>(slot), 1, error) || *error != ERROR_LOCK_VIOLATION;
}

LeaseProbe ProbeLease(HANDLE file) {
  DWORD error = 0;
  if (LockLeaseBytes(file, 0, 2, &error)) return LeaseProbe::kTaken;
  return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ? LeaseProbe::kHeld : LeaseProbe::kRefused;
}

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // On success the length leaves out the terminating null; for a buffer too small it is the size
  // needed.
  if (length == 0 || length >= path.size()) return std::wstring();
  path.resize(length);
  return WithoutLongPrefix(path);
}

std::wstring FinalFolderPath(const std::wstring& folder) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                    FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path = FinalPath(handle);
  CloseHandle(handle);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsAt(HANDLE file, const std::wstring& finalFolder, const std::wstring& name) {
  const std::wstring path = FinalPath(file);
  // An empty path means a failed lookup and never matches.
  return !finalFolder.empty() && !path.empty() && Upper(path) == Upper(finalFolder + name);
}
