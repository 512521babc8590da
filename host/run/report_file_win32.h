// The --report record as a file the lines are appended to, or standard
// output: each line goes to the system in one write as its input ends, so
// that a run killed at any moment leaves every line before.
#pragma once

#include <windows.h>

#include <string>

#include "host/run/report_record.h"

class ReportFile : public RecordSink {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() override;

  // Opens `name` (UTF-8; "-" for standard output) to append to, made when
  // missing; false with why.
  bool Open(const std::string& name, std::string* why);
  bool Append(const std::string& line, std::string* why) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool owned_ = false;
};
