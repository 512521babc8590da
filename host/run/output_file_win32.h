// Writing an output without ever destroying a file by accident.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WriteOutcome { kWritten, kExists, kFailed };

// Puts `bytes` under `path`: they go into a new temporary file in the same
// folder, which is moved onto the name only when it is complete. An existing
// file of that name is replaced only when `overwrite` is set, and then in
// one step; otherwise it stays as it was (kExists). On any failure the
// temporary file is removed and *why says what went wrong.
WriteOutcome WriteOutputFile(const std::wstring& path, const std::vector<uint8_t>& bytes, bool overwrite,
                             std::string* why);

// Removes the temporary files still being written; for Ctrl+C.
void RemovePartialOutputs();
