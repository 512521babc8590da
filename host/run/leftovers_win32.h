// What runs that were stopped without a chance to clean up (killed, or
// ended by SIGTERM under Wine, which no process sees) left behind, removed
// by the next run: their private settings folders in the temporary folder
// and their hidden temporary files beside the outputs (names in
// host/system/leftovers.h). Only what is named so, whose process is gone and
// that nothing holds open is removed.
#pragma once

#include <string>
#include <vector>

// Before this run makes anything of its own: the private folders in the
// temporary folder, and the temporary files in the folders of `outputs`.
void RemoveLeftovers(const std::vector<std::string>& outputs);
