// The names of what a run leaves on disk while it works, and only for that
// long: the private settings folder in the temporary folder
// ("qrlhost-1a4-2") and the hidden temporary file beside each output
// (".photo.png.qrlhost-1a4-3.tmp"). Each carries the id of the process that
// made it, so that a later run can tell what a run that was killed left and
// remove it, and leave alone what a run still under way is writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "qrlhost-<process>-<n>", both numbers in hexadecimal.
std::string PrivateFolderName(uint32_t process, uint32_t n);
// "." + the output's name + ".qrlhost-<process>-<n>.tmp".
std::string TemporaryOutputName(const std::string& outputName, uint32_t process, uint32_t n);

// The process that made a folder or file of these names; nothing for any
// other name (in any case: the file system's names may come back folded).
std::optional<uint32_t> PrivateFolderProcess(const std::string& name);
std::optional<uint32_t> TemporaryOutputProcess(const std::string& name);
