/*
 * Converts between UTF-8 and UTF-16, writes to the standard streams and puts system errors into
 * words. The printing and progress calls take g_outputLock and then reach Write, which chooses
 * between the console call and plain bytes. g_progressWidth records how much of the stderr line
 * needs blanking, so that PrintErr can clear it before its own message. The lock is not recursive:
 * Write and ClearProgressLocked do not take it and rely on their callers holding it.
 */
#include "host/system/text_win32.h"

#include <windows.h>

#include <mutex>

#include "host/system/shown_text.h"

namespace {

// Guards the two values below as well as the output.
std::mutex g_outputLock;
size_t g_progressWidth = 0;  // characters of the progress line on screen
bool g_errorLines = false;   // a line was written to standard error

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for files, pipes and NUL, which makes it the test for a console.
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void Write(DWORD which, const std::string& utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || utf8.empty()) return;
  if (IsConsole(handle)) {
    const std::wstring wide = Widen(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    // A pipe may take part of the text at a time: the rest follows, so that
    // no line is lost or cut.
    for (size_t done = 0; done < utf8.size();) {
      DWORD written = 0;
      // A call that succeeds but takes nothing would repeat for good, so it ends the write as a
      // failure does.
      if (!WriteFile(handle, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written, nullptr) ||
          written == 0) {
        return;
      }
      done += written;
    }
  }
}

void ClearProgressLocked() {
  if (g_progressWidth == 0) return;
  // This goes straight to Write, since ShownText would spell out the CR. The second CR leaves the
  // cursor at the start for the next text.
  Write(STD_ERROR_HANDLE, "\r" + std::string(g_progressWidth, ' ') + "\r");
  g_progressWidth = 0;
}

}  // namespace

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures. Passing the length keeps a terminating null out of the count and
  // nulls inside the text in the result. The call rejects a length of 0, hence the early return
  // for empty text.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

void PrintOut(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_outputLock);
  Write(STD_OUTPUT_HANDLE, utf8);
}

void PrintErr(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_outputLock);
  // Must come before the message, which would otherwise start at the end of the progress line.
  ClearProgressLocked();
  Write(STD_ERROR_HANDLE, ShownText(utf8));
  g_errorLines = true;
}

bool SaidOnStderr() {
  std::lock_guard<std::mutex> lock(g_outputLock);
  return g_errorLines;
}

bool StderrIsConsole() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }
bool StdinIsConsole() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }
bool StdoutIsConsole() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

void ShowProgressLine(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_outputLock);
  const std::string shown = ShownText(utf8);
  const size_t width = Widen(shown).size();
  // The CR is added after ShownText has run, so it still moves the cursor.
  std::string line = "\r" + shown;
  // After a line of 8 units, one of 3 gets five spaces to cover the old end.
  if (width < g_progressWidth) line += std::string(g_progressWidth - width, ' ');
  Write(STD_ERROR_HANDLE, line);
  // The widest line so far is kept, so clearing blanks all that was drawn.
  g_progressWidth = width > g_progressWidth ? width : g_progressWidth;
}

void ClearProgressLine() {
  std::lock_guard<std::mutex> lock(g_outputLock);
  ClearProgressLocked();
}

std::string ErrorText(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "there is no such file";
    case ERROR_PATH_NOT_FOUND: return "there is no such folder";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "another program has it open";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "the name is not valid here";
    case ERROR_FILENAME_EXCED_RANGE: return "the name is too long";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "not enough memory";
    case ERROR_DIRECTORY: return "it is not a folder";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return "the program reading it has closed the pipe";
  }
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree below. FORMAT_MESSAGE_IGNORE_INSERTS is needed because some system texts hold
  // inserts such as %1 and no arguments are given.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length ? Narrow(std::wstring(text, length)) : "";
  if (text) LocalFree(text);
  // System texts usually end in a full stop and a line break, which would part the words from the
  // number added below.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' ')) {
    words.pop_back();
  }
  return (words.empty() ? "system error" : words) + " (error " + std::to_string(error) + ")";
}

std::string ReadErrorText(unsigned long error) {
  // In ErrorText this code has no words of its own and gets the system's text with its number.
  return error == ERROR_INVALID_FUNCTION ? "it is a folder, not a file" : ErrorText(error);
}
