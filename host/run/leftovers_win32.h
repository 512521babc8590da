// What runs that were stopped without a chance to clean up (killed, ended by
// SIGTERM under Wine, or on a machine that went down) left behind, removed
// by the next run on any machine: their private settings folders in the
// temporary folder and their hidden temporary files beside the outputs
// (names and leases in host/system/leftovers.h). Only what is named so
// exactly, is a plain file in its own folder (never through a link), and
// whose lease this run can take is removed.
#pragma once

#include <string>
#include <vector>

// Before this run makes anything of its own: the private folders in the
// temporary folder, and the temporary files in the folders of `outputs`.
void RemoveLeftovers(const std::vector<std::string>& outputs);
