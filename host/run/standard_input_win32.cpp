/*
 * Reads standard input in two stages: a few bytes to recognise the format, then the rest. Input of
 * the wrong kind is thus refused without waiting for a long or endless pipe to finish.
 */
#include "host/run/standard_input_win32.h"

#include <windows.h>

#include "host/images/container.h"
#include "host/system/files_win32.h"
#include "host/system/text_win32.h"

namespace {

// Enough for every signature the container scan knows (WebP's is 12 bytes).
constexpr size_t kStartBytes = 16;
constexpr size_t kMaxFileBytes = 0xFFFFFFFFull;  // as for a file: see decode_win32.cpp

}  // namespace

bool ReadImageFromStandardInput(std::vector<uint8_t>* bytes, std::string* why) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Windows gives null when the process has no standard input and INVALID_HANDLE_VALUE when the
  // call fails; neither can be read.
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    *why = "there is none (the handle is closed)";
    return false;
  }
  if (IsFolderHandle(input)) {
    *why = "it is a folder, not a file";
    return false;
  }
  bytes->clear();
  bool ended = false;
  DWORD error = 0;
  if (!ReadUpTo(input, kStartBytes, bytes, &ended, &error)) {
    *why = ReadErrorText(error);
    return false;
  }
  if (bytes->empty()) {
    *why = "it is empty";
    return false;
  }
  if (ScanContainer(bytes->data(), bytes->size()).container == Container::kUnknown) {
    *why = "it is not an image qrlhost reads (its first bytes are those of no PNG, JPEG, GIF, BMP, TIFF or WebP file)";
    return false;
  }
  // Input that ended within the first bytes is already whole. Asking for one byte above the limit
  // tells a file of exactly the limit from a larger one.
  if (!ended && !ReadUpTo(input, kMaxFileBytes + 1, bytes, &ended, &error)) {
    *why = ReadErrorText(error);
    return false;
  }
  if (bytes->size() > kMaxFileBytes) {
    bytes->clear();
    *why = "it is larger than 4 GB, more than a file qrlhost reads may be; nothing past that was read";
    return false;
  }
  return true;
}
