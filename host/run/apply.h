// A run from its plan to its exit status, the same for `apply` and `demo`,
// for one image and for many: what is readied before the first image (the
// output folders, what stopped runs left, the grid, the plug-in), then the
// jobs, then the summary.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/codec.h"
#include "host/run/file_system.h"
#include "host/run/filter.h"
#include "host/run/grid_source.h"
#include "host/run/plan.h"
#include "host/run/report.h"
#include "host/run/steps.h"

// What the platform readies for a run before its first image.
class Preparation {
 public:
  virtual ~Preparation() = default;
  // The grid from the flags and the settings files; a failure names the
  // file that could not be read.
  virtual StepResult ChooseGrid(GridChoice* choice) = 0;
  // The plug-in, loaded and handed `settings`; null with the whole message.
  virtual std::unique_ptr<Filter> StartFilter(const FilterSettings& settings, std::string* message) = 0;
};

// The inputs the plan refused before any work, as the reporter counts
// them: its failures, and the inputs of a format this build does not read,
// each named with its format.
std::vector<StepResult> RefusalsOf(const Plan& plan);

// A warning for each encoder's choice given (--quality, --subsampling,
// --progressive, --png-level, --near-lossless) that none of `formats`' writers takes, naming
// the formats that do, as the format table lists them.
std::vector<std::string> ChoicesNoOutputTakes(const EncodeOptions& asked, const std::vector<OutputFormat>& formats);

// Runs `plan` and returns the exit status: 0 when every image was
// written, 1 when one failed (or was skipped) or the run could not start.
int ExecutePlan(const FilterRequest& request, const Plan& plan, Preparation* preparation, Codecs* codecs,
                FileSystem* files, Reporter* reporter);
