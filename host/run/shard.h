// One share of a run's inputs (--shard K/N), so that N jobs of an array
// (a scheduler's job array, N machines) each take a different share of one
// command and together take every input once, with no list to cut up.
#pragma once

#include <cstdint>
#include <string>

#include "host/run/plan.h"

// Keeps the K-th of N shares of `plan`: its jobs ordered by their output's
// name (byte by byte, UTF-8), then the K-th, the (K+N)-th and so on. The
// inputs refused before any work, those of a format not read here and the
// earlier outputs are shared the same way, by their messages and names, so
// that each is said by one job.
void TakeShard(Plan* plan, uint32_t index, uint32_t count);
