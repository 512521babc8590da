/*
 * Reads a whole file in pieces and accepts it only if its length held still. The size taken at
 * opening sets the buffer, ReadAll fills it, and a last read and size query look for growth. The
 * bytes are meant for use only when the result is true.
 */
#include "host/images/input_file_win32.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "host/system/text_win32.h"

namespace {

constexpr char kChanged[] = "the file changed while it was read";
constexpr DWORD kReadPiece = DWORD{64} << 20;

struct Handle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Reads `size` bytes into `into`; false when the file ends first.
bool ReadAll(HANDLE file, uint8_t* into, uint64_t size, DWORD* error) {
  for (uint64_t done = 0; done < size;) {
    DWORD got = 0;
    // The minimum is taken in 64 bits before narrowing to the DWORD that ReadFile takes. A file of
    // 150 MiB is asked for as 64, 64 and 22.
    const DWORD asked = static_cast<DWORD>(std::min<uint64_t>(size - done, kReadPiece));
    if (!ReadFile(file, into + done, asked, &got, nullptr)) {
      *error = GetLastError();
      return false;
    }
    // `error` stays untouched here, which is how the caller tells an early end from a failed read.
    if (got == 0) return false;  // the end, before the size it had
    done += got;
  }
  return true;
}

}  // namespace

bool ReadInputFile(const std::wstring& path, PixelBytes* bytes, std::string* why) {
  Handle file;
  // Sharing for reading alone asks the system to refuse writers while the handle is open.
  file.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size = {};
  if (file.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.handle, &size)) {
    *why = ErrorText(GetLastError());
    return false;
  }
  if (static_cast<uint64_t>(size.QuadPart) > 0xFFFFFFFFull) {
    *why = "the file is larger than 4 GB";
    return false;
  }
  try {
    bytes->resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory to read it";
    return false;
  }
  DWORD error = ERROR_SUCCESS;
  uint8_t more = 0;
  DWORD past = 0;
  if (!ReadAll(file.handle, bytes->data(), bytes->size(), &error)) {
    *why = error != ERROR_SUCCESS ? ErrorText(error) : kChanged;
    return false;
  }
  LARGE_INTEGER after = {};
  // The file position is now at the expected end, so getting even one byte means the file grew.
  if (!ReadFile(file.handle, &more, 1, &past, nullptr) || past != 0 || !GetFileSizeEx(file.handle, &after) ||
      after.QuadPart != size.QuadPart) {
    *why = kChanged;
    return false;
  }
  return true;
}
