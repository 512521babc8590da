// Reading a --files-from list from the file system.
#pragma once

#include <string>

// The text of the list `list` names: "-" (or a Unix name of it, as
// NamesStandardInput takes them) standard input, else a file of any kind (a plain file, a named pipe, /dev/stdin, a device) read to its end.
// False with why in words when it cannot be read, is a folder, has a name
// that Windows takes for a device or cannot hold (refused before it is
// opened), or is longer than kMaxListBytes (reading stops there).
bool ReadListText(const std::string& list, std::string* text, std::string* why);
