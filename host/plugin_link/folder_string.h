// The settings folder as the plug-in takes it: a string in the system's ANSI
// code page that ends in a separator, to which the plug-in appends the file
// name directly.
#pragma once

#include <string>

#include "settings/settings.h"

// True when the last whole character of `ansi` is '\\' or '/'. In a
// double-byte code page (lead bytes as settings/settings.h reads them) the second byte of a character may be 0x5C (表, ソ
// and 能 in code page 932 end in it), and that is not a separator: the
// string is read character by character from its start.
bool EndsWithSeparator(const std::string& ansi, const LeadByteRanges& lead);

// `ansi` with a '\\' appended unless it already ends in a separator.
std::string WithSeparator(const std::string& ansi, const LeadByteRanges& lead);
