// Many images in one run: the inputs found from files, folders and
// patterns, decoded and encoded by worker threads, each image handed whole
// to the one thread that calls the plug-in.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_line.h"

// A file that an INPUT names: as the messages show it (the user's spelling
// of its folder, then its name) and its file name alone.
struct FoundInput {
  std::string name;
  std::string fileName;
};

// The files an INPUT names: a folder gives the image files directly in it
// (by extension), a pattern with * or ? in its last part the files that
// match it (any case), anything else itself. Hidden files are left out of
// folders and patterns. Sorted by name; false (and why, in a whole message)
// when a folder or a pattern gives nothing or a file is not there.
bool ExpandInput(const std::string& input, std::vector<FoundInput>* found, std::string* why);

// `apply INPUT... -d DIR`: the process's exit status.
int RunBatch(const Command& command);
