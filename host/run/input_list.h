// The INPUTs of a --files-from list, as find, GNU parallel and job
// schedulers hand a tool its share of a collection.
#pragma once

#include <string>
#include <vector>

// One INPUT a line, in UTF-8. A line ends at LF; a CR before it is dropped
// (a list written on Windows), as is a UTF-8 byte-order mark at the start;
// blank lines are skipped; every other line is an INPUT as typed on the
// command line (a file, a folder or a pattern), spaces and all. False, with
// why in words naming the line, when the list is not such text: a NUL byte
// (find -print0 writes those), or bytes that are not UTF-8.
bool ParseInputList(const std::string& text, std::vector<std::string>* inputs, std::string* why);
