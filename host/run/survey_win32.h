// Asking the file system what the inputs of a run are, for the plan
// (host/run/plan.h): nothing here decides or prints.
#pragma once

#include <functional>
#include <string>

#include "host/run/plan.h"

// Names as the file system compares them: in capitals.
std::string FoldedName(const std::string& name);

// What one INPUT names: a folder gives the image files directly in it (and,
// with `recursive`, in its sub-folders, but never `leaveOut` nor what is
// under it), a pattern with * or ? in its last part the files that match it
// (any case), "-" standard input, anything else itself. Hidden files and
// folders are left out. Each list is sorted by name.
// `progress`, when set, is told after each folder listed how many folders
// and image files the walk has found.
using SurveyProgress = std::function<void(size_t folders, size_t files)>;
InputListing Survey(const std::string& input, bool recursive, const std::string& leaveOut = std::string(),
                    const SurveyProgress& progress = nullptr);

// The plan's questions, answered by the file system: a name's key (its
// full path in capitals) and whether a file exists.
FileSystemAnswers FileSystemAnswersHere();

// Whether a name is that of a folder that exists.
bool NamesFolder(const std::string& path);
