// The INPUTs of a --files-from list, as find, GNU parallel and job
// schedulers hand a tool its share of a collection.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One INPUT a line, in UTF-8. A line ends at LF; a CR before it is dropped
// (a list written on Windows), as is a UTF-8 byte-order mark at the start;
// blank lines are skipped; every other line is an INPUT as typed on the
// command line (a file, a folder or a pattern), spaces and all. False, with
// why in words naming the line, when the list is not such text: a NUL byte
// (find -print0 writes those), or bytes that are not UTF-8.
// The most a list may hold: a few million names; a longer one is refused
// unread, not held in memory.
constexpr size_t kMaxListBytes = size_t{256} << 20;

// The longest name a line may hold: Windows' own longest path, in UTF-16
// units.
constexpr size_t kMaxNameUnits = 32767;

// A line longer than kMaxNameUnits is refused in words, as is a list that is
// not text.
bool ParseInputList(const std::string& text, std::vector<std::string>* inputs, std::string* why);
