// Whether an output folder takes new files, asked once before the first
// image, so that a folder that cannot be written into is one stop in words
// rather than a failure for each image.
#pragma once

#include <string>

// False, with why in words (a read-only folder or disk, access denied, the
// disk full), when a new file cannot be made in `folder`. Makes and removes
// a hidden file there, which the system deletes even if the run is killed.
bool FolderTakesNewFiles(const std::string& folder, std::string* why);
