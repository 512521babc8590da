// Where the run's words go: whole lines, and one progress line redrawn in
// place.
#pragma once

#include <string>

class Console {
 public:
  virtual ~Console() = default;

  // One whole line (UTF-8, without its line end).
  virtual void Line(const std::string& text) = 0;
  // A line that the next call redraws in place; ClearProgress removes it.
  virtual void ShowProgress(const std::string& text) = 0;
  virtual void ClearProgress() = 0;
  // Whether the lines reach a terminal, where progress is shown unasked.
  virtual bool IsTerminal() const = 0;
};
