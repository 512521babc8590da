// Running the jobs of a plan, one or many, the same way: worker threads
// decode and encode, each with its own imaging component, and hand each
// image whole to the thread that loaded the plug-in (the caller's).
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/plugin_link/plugin_loader_win32.h"
#include "host/run/report_win32.h"
#include "host/run/steps_win32.h"

// Runs every job and tells `reporter` how each ended. `folder` is the
// plug-in's settings folder string.
void RunJobs(const FilterRequest& request, const Plugin& plugin, const std::string& folder, const std::vector<Job>& jobs,
             Reporter* reporter);
