// The settings `apply` and `demo` hand the plug-in: the flags merged over
// the two settings files, and where they came from.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/grid_source.h"
#include "host/run/steps.h"

StepResult ChooseGrid(const Command& command, GridChoice* choice);
