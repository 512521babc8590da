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
  // Appending: another run's lines, a killed run's among them, stay.
  file_ = CreateFileW(Widen(name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    *why = ErrorText(GetLastError());
    return false;
  }
  owned_ = true;
  return true;
}

bool ReportFile::Append(const std::string& line, std::string* why) {
  DWORD written = 0;
  if (!WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    *why = ErrorText(GetLastError());
    return false;
  }
  if (written != line.size()) {
    *why = ErrorText(ERROR_DISK_FULL);  // a short count without an error is a full disk
    return false;
  }
  return true;
}
