// Text in and out of qrlhost: UTF-8 inside, UTF-16 for the system's calls,
// and output that reads right both on a console and redirected.
#pragma once

#include <string>

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// Whole messages on stdout and stderr. On a console the text goes through
// the wide console call, so any file name shows as it is; redirected, it is
// written as UTF-8 bytes with LF line ends. A process-wide lock keeps lines
// of different threads apart. What goes to stderr is shown as ShownText
// gives it (control characters written out, long lines shortened).
void PrintOut(const std::string& utf8);
void PrintErr(const std::string& utf8);
// Whether a line (not the progress line) was written to standard error.
bool SaidOnStderr();

bool StderrIsConsole();
bool StdinIsConsole();
bool StdoutIsConsole();

// A line on stderr that the next call redraws in place; ClearProgressLine
// removes it.
void ShowProgressLine(const std::string& utf8);
void ClearProgressLine();

// A system error code in plain words ("there is no such file").
std::string ErrorText(unsigned long error);

// The same for a read that failed: there a function the file does not have
// means a folder (Windows and Linux alike refuse to read one as a stream).
std::string ReadErrorText(unsigned long error);
