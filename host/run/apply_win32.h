// `apply` and `demo`: the plan, then the run, then the report. One image
// with -o and many with -d go the same way.
#pragma once

#include "host/cli/command_line.h"

// Each returns the process's exit status: 0 written, 1 failed (or, with
// -d, skipped), 2 a usage error found only once the inputs are looked at,
// 130 interrupted.
int RunApply(const Command& command);
int RunDemo(const Command& command);
