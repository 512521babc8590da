#include "host/run/report_file_win32.h"

#include "host/cli/command_line.h"
#include "host/system/text_win32.h"

ReportFile::~ReportFile() {
  if (owned_) CloseHandle(file_);
}

bool ReportFile::Open(const std::string& name, std::string* why) {
  if (name == kStandardStream) {
    file_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (file_ == INVALID_HANDLE_VALUE || file_ == nullptr) {
      *why = "there is no standard output";
      return false;
    }
    return true;
  }
  // Appending: another run's lines, a killed run's among them, stay. Reading
  // is asked for only because a byte-range lock needs it.
  file_ = CreateFileW(Widen(name).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    *why = ErrorText(GetLastError());
    return false;
  }
  owned_ = true;
  return true;
}

namespace {

// The byte every job appending to one report locks while it writes a line:
// far past any end a report reaches, so that readers of the lines are never
// held up, and below 2^63, so that Wine carries the lock to the file's own
// POSIX lock, which other Wine servers and NFS clients see.
constexpr ULONGLONG kAppendLockOffset = 1ULL << 62;

OVERLAPPED At(ULONGLONG offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Under Wine an append finds the end and then writes there, two steps that
// another process's append can come between, writing over the line; so the
// jobs take turns. A file system that has no locks (ERROR_NOT_SUPPORTED,
// ERROR_INVALID_FUNCTION) gets the append alone.
bool LockForAppend(HANDLE file, DWORD* error) {
  OVERLAPPED at = At(kAppendLockOffset);
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return true;
  *error = GetLastError();
  return false;
}

void UnlockForAppend(HANDLE file) {
  OVERLAPPED at = At(kAppendLockOffset);
  UnlockFileEx(file, 0, 1, 0, &at);
}

// One write of the whole line, at `at` (nullptr: the handle's position).
bool WriteLine(HANDLE file, const std::string& line, OVERLAPPED* at, std::string* why) {
  DWORD written = 0;
  if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, at)) {
    *why = ErrorText(GetLastError());
    return false;
  }
  if (written != line.size()) {
    *why = ErrorText(ERROR_DISK_FULL);  // a short count without an error is a full disk
    return false;
  }
  return true;
}

}  // namespace

bool ReportFile::Append(const std::string& line, std::string* why) {
  if (!owned_) return WriteLine(file_, line, nullptr, why);
  DWORD error = ERROR_SUCCESS;
  const bool locked = LockForAppend(file_, &error);
  if (!locked && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
    *why = ErrorText(error);
    return false;
  }
  OVERLAPPED end = At(~0ULL);  // the end as it is now, under the lock (FILE_WRITE_TO_END_OF_FILE)
  const bool wrote = WriteLine(file_, line, &end, why);
  if (locked) UnlockForAppend(file_);
  return wrote;
}
