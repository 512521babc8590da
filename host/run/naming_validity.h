// Which names a Windows folder can hold. Another system (Linux under Wine,
// a network share, a case-sensitive folder) may hand qrlhost names that
// Windows takes for a device or for a path, or cannot make at all: those
// are refused by name before anything is read or made for them.
#pragma once

#include <string>

// Why Windows cannot hold `name` (one part of a path) as the name of a file
// or folder, in words ("AUX is the name of a device on Windows, whatever its
// extension"), or "" when it can: a device's name (CON PRN AUX NUL CONIN$
// CONOUT$ COM1-9 LPT1-9 and COM/LPT with a superscript 1-3, any case, any
// extension), one of : \ / * ? " < > | or a control character, a trailing
// dot or space.
std::string WhyNotAWindowsName(const std::string& name);

// The same for every part of a path as typed: "C:", "\\server\share\" and
// "\\?\" lead it, "." and ".." pass, and either slash separates.
std::string WhyNotAWindowsPath(const std::string& path);
