#include "host/run/output_file_win32.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <set>

#include "host/system/files_win32.h"
#include "host/system/lease_win32.h"
#include "host/system/leftovers.h"
#include "host/system/text_win32.h"

namespace {

std::mutex g_partialLock;
std::set<std::wstring> g_partial;  // temporary outputs not yet moved into place
bool g_closed = false;             // after an interruption: no new ones
size_t g_placed = 0;               // outputs moved onto their names

// A temporary output moved into place or removed: no longer partial.
void Untrack(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_partialLock);
  g_partial.erase(path);
}

// Creates the temporary file, unless the run has been interrupted; it is
// then tracked until it is moved or removed.
HANDLE CreateTracked(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_partialLock);
  if (g_closed) {
    SetLastError(ERROR_OPERATION_ABORTED);
    return INVALID_HANDLE_VALUE;
  }
  // Shared for deletion only, so that Ctrl+C can remove it while it is
  // being written.
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) g_partial.insert(name);
  return file;
}

// One WriteFile call. A full disk shows as a short count without an error
// (under Wine, error 0), so a short count is the disk being full.
bool WriteChunk(HANDLE file, const uint8_t* data, DWORD size, DWORD* written, DWORD* error) {
  DWORD asked = size;
#ifdef WZ_TEST_HOOKS
  // As a full disk does under Wine: fewer bytes written, and no error.
  if (output_file_hooks::diskRoom < asked) asked = static_cast<DWORD>(output_file_hooks::diskRoom);
  output_file_hooks::diskRoom -= asked;
#endif
  *written = 0;
  SetLastError(ERROR_SUCCESS);
  if (asked && !WriteFile(file, data, asked, written, nullptr)) {
    *error = GetLastError();
    return false;
  }
  if (*written == size) return true;
  const DWORD said = GetLastError();
  *error = said == ERROR_SUCCESS ? ERROR_DISK_FULL : said;
  return false;
}

// A new, empty file beside `path`, named after it and after this run
// (host/system/leftovers.h), holding the run's lease on it until it is
// closed, so that a leftover after a power cut says where it came from, and
// a later run on any machine removes it only once this run is gone. Returns
// its handle and name.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring* name, DWORD* error) {
  const size_t split = path.find_last_of(L"\\/");
  const std::wstring folder = split == std::wstring::npos ? L"" : path.substr(0, split + 1);
  const std::string base = Narrow(split == std::wstring::npos ? path : path.substr(split + 1));
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto n = static_cast<uint32_t>(InterlockedIncrement(&counter));
    *name = folder + Widen(TemporaryOutputName(base, RunToken(), n));
    const HANDLE file = CreateTracked(*name);
    *error = GetLastError();
    if (file == INVALID_HANDLE_VALUE && *error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) break;
    if (file == INVALID_HANDLE_VALUE) continue;
    // One whose lease another run holds is that run's sweep taking it in the
    // moment before ours: another name.
    if (HoldLease(file, 0, error)) return file;
    CloseHandle(file);
    Untrack(*name);
  }
  return INVALID_HANDLE_VALUE;
}

// Moves the complete temporary file onto its name, unless the run was
// interrupted (an interruption removed it; it holds the open file, so the
// name would still move): under the lock, so that once RemovePartialOutputs
// has returned, the outputs in place are known and counted. Without
// MOVEFILE_REPLACE_EXISTING the move fails if a file of that name appeared
// meanwhile: nothing is ever replaced that -y did not allow.
bool MoveTracked(const std::wstring& temporary, const std::wstring& path, bool overwrite, DWORD* error) {
  std::lock_guard<std::mutex> lock(g_partialLock);
  if (g_closed || !g_partial.count(temporary)) {
    *error = ERROR_OPERATION_ABORTED;
    return false;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), overwrite ? MOVEFILE_REPLACE_EXISTING : 0)) {
    *error = GetLastError();
    return false;
  }
  g_partial.erase(temporary);
  ++g_placed;
  return true;
}

void Discard(const std::wstring& name) {
  DeleteFileW(name.c_str());
  Untrack(name);
}

// Writes all of `bytes` to the open temporary file and flushes them.
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes, DWORD* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!WriteChunk(file, bytes.data() + done, chunk, &written, error)) return false;
    done += written;
  }
  if (FlushFileBuffers(file)) return true;
  *error = GetLastError();
  return false;
}

// One try: a temporary file written and moved onto `path`, its lease held
// until it has its name. ERROR_FILE_NOT_FOUND when the temporary file was
// gone at the move (a sweep of a run that took it for a dead one's).
bool WriteOnce(const std::wstring& path, const std::vector<uint8_t>& bytes, bool overwrite, DWORD* error) {
  std::wstring temporary;
  const HANDLE file = CreateTemporaryBeside(path, &temporary, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes, error);
#ifdef WZ_TEST_HOOKS
  if (ok && output_file_hooks::beforeMove) output_file_hooks::beforeMove();
#endif
  ok = ok && MoveTracked(temporary, path, overwrite, error);
  CloseHandle(file);
  if (!ok) Discard(temporary);
  return ok;
}

}  // namespace

WriteOutcome WriteOutputFile(const std::wstring& path, const std::vector<uint8_t>& bytes, bool overwrite,
                             std::string* why) {
  if (!overwrite && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return WriteOutcome::kExists;
  DWORD error = 0;
  bool ok = WriteOnce(path, bytes, overwrite, &error);
  for (int again = 0; !ok && error == ERROR_FILE_NOT_FOUND && again < 3; ++again) {
    ok = WriteOnce(path, bytes, overwrite, &error);
  }
  if (ok) return WriteOutcome::kWritten;
  if (!overwrite && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return WriteOutcome::kExists;
  *why = ErrorText(error);
  return WriteOutcome::kFailed;
}

size_t OutputsPlaced() {
  std::lock_guard<std::mutex> lock(g_partialLock);
  return g_placed;
}

#ifdef WZ_TEST_HOOKS
namespace output_file_hooks {
uint64_t diskRoom = UINT64_MAX;
std::function<void()> beforeMove;
}  // namespace output_file_hooks
#endif

void RemovePartialOutputs() {
  std::lock_guard<std::mutex> lock(g_partialLock);
  g_closed = true;
  for (const std::wstring& name : g_partial) DeleteFileW(name.c_str());
  g_partial.clear();
}

bool MakeFolderTree(const std::string& folder, std::string* why) {
  const std::wstring full = FullPathOf(Widen(folder));
  if (IsFolder(full)) return true;
  std::wstring parent = full;
  while (!parent.empty() && (parent.back() == L'\\' || parent.back() == L'/')) parent.pop_back();
  const size_t split = parent.find_last_of(L"\\/");
  if (split != std::wstring::npos && split > 0 && !IsFolder(parent.substr(0, split + 1))) {
    if (!MakeFolderTree(Narrow(parent.substr(0, split + 1)), why)) return false;
  }
  if (CreateDirectoryW(parent.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // Another run (a parallel job's) may have made it since the first look.
  if (IsFolder(full)) return true;
  *why = error == ERROR_ALREADY_EXISTS || Exists(full) ? "it is not a folder" : ErrorText(error);
  return false;
}
