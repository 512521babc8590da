// Writing an output without ever destroying a file by accident, and making
// the folders it goes into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/run/file_system.h"

// Puts `bytes` under `path`: they go into a new temporary file in the same
// folder, which is moved onto the name only when it is complete. An existing
// file of that name is replaced only when `overwrite` is set, and then in
// one step; otherwise it stays as it was (kExists). On any failure the
// temporary file is removed and *why says what went wrong.
WriteOutcome WriteOutputFile(const std::wstring& path, const std::vector<uint8_t>& bytes, bool overwrite,
                             std::string* why);

// Removes the temporary files still being written, and makes no more (nor
// moves one onto its name); for Ctrl+C.
void RemovePartialOutputs();
// The outputs moved onto their names so far: after RemovePartialOutputs,
// exactly those on disk.
size_t OutputsPlaced();

// Makes `folder` with every missing level above it; false with why.
bool MakeFolderTree(const std::string& folder, std::string* why);

#ifdef WZ_TEST_HOOKS
#include <functional>
// Test switches: the room left on the disk, in bytes (a write beyond it is
// cut short as on a full disk), and a call made after the temporary file is
// complete and before it is moved onto the output's name.
namespace output_file_hooks {
extern uint64_t diskRoom;
extern std::function<void()> beforeMove;
}  // namespace output_file_hooks
#endif
