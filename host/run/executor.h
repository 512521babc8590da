// Running the jobs of a plan, one or many, the same way: worker threads
// decode and encode, each with its own codec, and hand each image whole to
// the thread that loaded the plug-in (the caller's).
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/codec.h"
#include "host/run/file_system.h"
#include "host/run/filter.h"
#include "host/run/report.h"
#include "host/run/steps.h"

// What a run works with: the platform's codecs, the plug-in (called on the
// caller's thread only) and the file system; how a worker thread is started
// (unset: as a std::thread; a test may refuse some, as the system may).
struct RunTools {
  using StartThread = std::function<std::thread(std::function<void()> body)>;
  Codecs* codecs;
  Filter* filter;
  FileSystem* files;
  StartThread startThread = nullptr;
};

// Runs every job and tells `reporter` how each ended.
void RunJobs(const FilterRequest& request, const RunTools& tools, const std::vector<Job>& jobs, Reporter* reporter);
