// The settings `apply` and `demo` hand the plug-in: the flags merged over
// the two settings files, and where they came from.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/steps_win32.h"

struct GridChoice {
  FilterSettings settings = kDefaultSettings;
  std::string source;  // for -v: "--cell, then wz_qrl.dat in C:\editor\"
  std::vector<std::string> warnings;  // what the settings files hold that the dialog would not have written
};

StepResult ChooseGrid(const Command& command, GridChoice* choice);
