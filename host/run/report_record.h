// The run's record for a scheduler (--report): one JSON object a line for
// each input, written as the input ends, so that a run killed half-way
// leaves every line of what ended before.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where the lines go: each call hands one whole line, its line end
// included, to the system at once; false when it could not, with why.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual bool Append(const std::string& line, std::string* why) = 0;
};

// How one input ended, as its line says it.
struct RecordEntry {
  std::string input;   // as messages name it; empty for one refused by its INPUT's message alone
  std::string output;  // empty when the input had none
  const char* status = "written";  // "written", "skipped" or "failed"
  std::string reason;  // the message said about it, in words; empty when written
  uint64_t bytes = 0;  // of the output written
  int32_t width = 0, height = 0;
  std::string grid;    // "16 × 16, solid, black" and where it came from
  double seconds = 0;  // its decode, plug-in, encode and write
  std::chrono::system_clock::time_point ended;
};

// `text` as a JSON string, quotes included: UTF-8 as it is, control
// characters, quotes and backslashes escaped, a byte that is not part of
// valid UTF-8 as U+FFFD.
std::string JsonString(const std::string& text);

// "2027-01-04T15:30:00.125Z".
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// The entry's line, ending in "\n".
std::string RecordLine(const RecordEntry& entry);
