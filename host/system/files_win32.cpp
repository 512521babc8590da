/*
 * Answers questions about paths and moves bytes from files and handles and to standard output. The
 * path helpers show failure in their result (an empty string, the path unchanged, or false), while
 * the readers, the writer and the mapping return false and put the system error in `error`.
 * ReadFileStart closes the file it opens, ReadUpTo leaves its caller's handle open, and MappedFile
 * keeps its handles until it is destroyed.
 */
#include "host/system/files_win32.h"

#include <algorithm>

namespace {

struct Identity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

// The backup flag in the open is what lets a folder be opened as well as a file.
bool IdentityOf(const std::wstring& path, Identity* identity) {
  // No access rights are asked for: a file that is open elsewhere, or that
  // this user may not read, still tells who it is.
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  const BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit fills the buffer and returns its whole size, so only a smaller
    // length is complete; otherwise the buffer doubles and the call is repeated. On failure the
    // length is 0 and the result is empty.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Keeps the last separator: "C:\q\qrlhost.exe" gives "C:\q\".
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // A length above MAX_PATH is the size the call would have needed; the buffer then holds no path.
  return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(temp, length);
}

std::wstring FullPathOf(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  // The first length counts the closing null and the second does not, so a good result is smaller.
  // An equal or larger one means the path grew between the calls, and the input is returned as it
  // came.
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return full;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// False also when either path cannot be opened, so two missing files are never the same.
bool SameFile(const std::wstring& a, const std::wstring& b) {
  Identity first{}, second{};
  return IdentityOf(a, &first) && IdentityOf(b, &second) && first.volume == second.volume &&
         first.indexHigh == second.indexHigh && first.indexLow == second.indexLow;
}

bool ReadFileStart(const std::wstring& path, size_t limit, std::vector<uint8_t>* bytes, DWORD* error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  bytes->assign(limit, 0);
  size_t total = 0;
  bool ok = true;
  // One read may give less than was asked, so it goes on until `limit` bytes or the end; a shorter
  // file leaves `bytes` shorter.
  while (total < limit) {
    DWORD got = 0;
    ok = ReadFile(file, bytes->data() + total, static_cast<DWORD>(limit - total), &got, nullptr) != FALSE;
    if (!ok || got == 0) break;
    total += got;
  }
  *error = ok ? ERROR_SUCCESS : GetLastError();
  // Closed only after the error is read, since closing may change it.
  CloseHandle(file);
  bytes->resize(total);
  return ok;
}

// Appends to `bytes`, and `wanted` is the total with what was there before. `ended` turns true
// only when a read meets the end: input that stops exactly at `wanted` leaves it false.
bool ReadUpTo(HANDLE handle, size_t wanted, std::vector<uint8_t>* bytes, bool* ended, DWORD* error) {
  constexpr size_t kChunk = 1 << 20;
  *ended = false;
  while (bytes->size() < wanted) {
    const size_t start = bytes->size();
    const size_t chunk = std::min(kChunk, wanted - start);
    if (bytes->capacity() < start + chunk) {  // doubled, up to what is wanted and never a step short of it
      // With 3 MiB wanted from an empty vector and full reads, the first step reserves 1 MiB; the
      // second doubles to 2 MiB, which is within one chunk of the goal, so all 3 MiB are reserved
      // at once.
      const size_t doubled = std::max(2 * bytes->capacity(), start + chunk);
      bytes->reserve(doubled + kChunk >= wanted ? wanted : doubled);
    }
    bytes->resize(start + chunk);
    DWORD got = 0;
    const BOOL read = ReadFile(handle, bytes->data() + start, static_cast<DWORD>(chunk), &got, nullptr);
    // Cut back to what arrived, so no filler zeros stay behind, even on an error.
    bytes->resize(start + (read ? got : 0));
    if (!read) {
      *error = GetLastError();
      if (*error != ERROR_BROKEN_PIPE && *error != ERROR_HANDLE_EOF) return false;  // else the writer is done
    }
    if (!read || got == 0) {
      *ended = true;
      break;
    }
  }
  *error = ERROR_SUCCESS;
  return true;
}

bool IsFolderHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information = {};
  return GetFileInformationByHandle(handle, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteStandardOutput(const std::vector<uint8_t>& bytes, DWORD* error) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    // WriteFile counts in a DWORD, so the bytes go in pieces of at most 16 MiB: 40 MiB as 16, 16
    // and 8.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!WriteFile(output, bytes.data() + done, chunk, &written, nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (written == 0) {
      *error = ERROR_DISK_FULL;  // a short count without an error is a full disk
      return false;
    }
    done += written;
  }
  *error = ERROR_SUCCESS;
  return true;
}

MappedFile::~MappedFile() {
  // Undone in the reverse order of Open; each check allows for an Open that stopped halfway, which
  // leaves its handles to this.
  if (data_) UnmapViewOfFile(data_);
  if (mapping_) CloseHandle(mapping_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool MappedFile::Open(const std::wstring& path, DWORD* error) {
  file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size = {};
  if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size)) {
    *error = GetLastError();
    return false;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
  // Windows cannot map an empty file, so this succeeds with no view: look at the size before the
  // data.
  if (size_ == 0) return true;
  mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping_) data_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  if (data_ == nullptr) {
    *error = GetLastError();
    return false;
  }
  return true;
}
