/*
 * Turns the name of a list into its text. Standard input is read through the process's own handle;
 * any other name is checked, opened, read and closed here. Both ways end in one bounded read, and
 * the caller's text is set only once that read has succeeded in full.
 */
#include "host/run/input_list_win32.h"

#include <windows.h>

#include <vector>

#include "host/run/input_list.h"
#include "host/run/naming_validity.h"
#include "host/run/paths.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// The list from an open handle, in at most kMaxListBytes.
bool ReadListFrom(HANDLE handle, std::string* text, std::string* why) {
  if (IsFolderHandle(handle)) {
    *why = "it is a folder, not a list of names";
    return false;
  }
  std::vector<uint8_t> bytes;
  bool ended = false;
  DWORD error = 0;
  // One byte past the limit is asked for, so a list of exactly kMaxListBytes passes and a longer
  // one shows by its size.
  if (!ReadUpTo(handle, kMaxListBytes + 1, &bytes, &ended, &error)) {
    *why = ReadErrorText(error);
    return false;
  }
  if (bytes.size() > kMaxListBytes) {
    *why = "it is longer than " + std::to_string(kMaxListBytes >> 20) +
           " MiB, more than one run takes: split it into several lists (nothing was done)";
    return false;
  }
  text->assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool ReadListText(const std::string& list, std::string* text, std::string* why) {
  // The standard handle is borrowed: it is not closed here.
  if (list == "-" || NamesStandardInput(list)) return ReadListFrom(GetStdHandle(STD_INPUT_HANDLE), text, why);
  if (const std::string invalid = WhyNotAWindowsPath(list); !invalid.empty()) {
    *why = invalid;
    return false;
  }
  // Asked before the open, because CreateFileW without backup semantics refuses a folder with a
  // plain access error.
  if (IsFolder(Widen(list))) {
    *why = "it is a folder, not a list of names";
    return false;
  }
  const HANDLE file = CreateFileW(Widen(list).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *why = ErrorText(GetLastError());
    return false;
  }
  const bool read = ReadListFrom(file, text, why);
  CloseHandle(file);
  return read;
}
