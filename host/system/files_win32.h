// File access with wide names: whole small files, mapped inputs, the
// identity of a file, and where qrlhost itself lives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The folder of qrlhost.exe, with a trailing backslash.
std::wstring ProgramFolder();

// The temporary folder (GetTempPathW), with its trailing backslash; empty
// when there is none, or its name is longer than MAX_PATH.
std::wstring TemporaryFolder();

// The absolute form of `path`, or `path` itself when it has none.
std::wstring FullPathOf(const std::wstring& path);

bool IsFolder(const std::wstring& path);
bool Exists(const std::wstring& path);

// Whether two names reach the same file (volume and file index, so another
// spelling, a short name, a link or a different case all count). False when
// either cannot be opened.
bool SameFile(const std::wstring& a, const std::wstring& b);

// Reads at most `limit` bytes of a file; false (and the system error) when
// it cannot be opened or read.
bool ReadFileStart(const std::wstring& path, size_t limit, std::vector<uint8_t>* bytes, DWORD* error);

// Reads from `handle` onto the end of `bytes` until they hold `wanted`
// bytes or the input ends (*ended): any kind of file, a pipe whose writer
// has closed it included. False (and the system error) when it cannot be
// read.
bool ReadUpTo(HANDLE handle, size_t wanted, std::vector<uint8_t>* bytes, bool* ended, DWORD* error);

// Whether an open handle is that of a folder.
bool IsFolderHandle(HANDLE handle);

// Writes all of `bytes` to standard output; false (and the system error)
// when they do not all arrive, as when the reader has gone.
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, DWORD* error);

// A file mapped read-only into memory for as long as this lives.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();
  // False with the system error when it cannot be opened or mapped. An
  // empty file opens with size 0 and no data.
  bool Open(const std::wstring& path, DWORD* error);
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};
