/*
 * Tests a folder by doing what a run would do: it asks for the free space, then creates a file
 * that vanishes when its handle closes. Either failure becomes words through one table of error
 * codes.
 */
#include "host/run/output_folder_win32.h"

#include <windows.h>

#include "host/system/text_win32.h"

namespace {

std::string WhyNoNewFiles(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "it takes no new files (access is denied: the folder or its disk is read-only, or this user may not "
             "write there)";
    case ERROR_WRITE_PROTECT: return "it is on a read-only disk";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    default: return ErrorText(error);
  }
}

}  // namespace

bool FolderTakesNewFiles(const std::string& folder, std::string* why) {
  std::wstring path = Widen(folder);
  // The probe's name is appended directly, so the folder must end in a slash; an empty folder
  // leaves a bare name.
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  ULARGE_INTEGER free{};
  // A failed query decides nothing here; the probe below still does.
  if (GetDiskFreeSpaceExW(path.c_str(), &free, nullptr, nullptr) && free.QuadPart == 0) {
    *why = WhyNoNewFiles(ERROR_DISK_FULL);
    return false;
  }
  static LONG counter = 0;
  const std::wstring probe = path + L".qrlhost-check-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(InterlockedIncrement(&counter)) + L".tmp";
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can replace the thread's last error.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return true;  // another run's check: the folder takes files
    *why = WhyNoNewFiles(error);
    return false;
  }
  // Closing the only handle deletes the probe.
  CloseHandle(file);
  return true;
}
